#include "wave/TempoPitchEngine.h"

#include <algorithm>
#include <cmath>

CTempoPitchEngine::CTempoPitchEngine(int channels, int rateHz, StretchKernelKind kernel)
    : m_channels(channels), m_splice(channels, rateHz, kernel), m_resampler(channels)
{
}

void CTempoPitchEngine::SetFactor(double factor)
{
    if (!(factor == factor)) return;
    const double held = std::clamp(factor, kSpliceMinFactor, kSpliceMaxFactor);
    if (held != m_factor) {
        // The length owed so far is counted at the old factor, the rest at the new one.
        m_anchorOut += static_cast<double>(m_put - m_anchorPut) * m_factor;
        m_anchorPut = m_put;
        m_factor = held;
    }
    m_splice.SetFactor(m_factor * m_pitch);
}

void CTempoPitchEngine::SetPitch(double ratio)
{
    if (!(ratio == ratio)) return;
    m_pitch = std::clamp(ratio, kMinPitch, kMaxPitch);
    // A shift asked for within a run starts the resampler at the splicing engine's next frame.
    if (m_pitch != 1.0) m_resampling = true;
    m_resampler.SetStep(m_pitch);
    m_splice.SetFactor(m_factor * m_pitch);
}

void CTempoPitchEngine::Put(std::span<const std::int16_t> samples)
{
    if (m_finished) return;
    m_splice.Put(samples);
    m_put += static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(m_channels));
    Pump();
}

// The splicing engine's ready output goes on into the resampler.
void CTempoPitchEngine::Pump()
{
    if (!m_resampling) return;
    while (const std::size_t frames = m_splice.ReadyFrames()) {
        m_block.resize(frames * static_cast<std::size_t>(m_channels));
        const std::size_t got = m_splice.Take(m_block);
        if (got == 0) break;
        m_resampler.Put(std::span<const std::int16_t>(m_block.data(), got));
    }
}

void CTempoPitchEngine::Finish()
{
    if (m_finished) return;
    m_splice.Finish();
    if (m_resampling) {
        // The length the tempo alone gives, as the splicing engine counts it.
        m_ownFrames = static_cast<std::int64_t>(m_anchorOut + static_cast<double>(m_put - m_anchorPut) * m_factor);
        Pump();
        m_resampler.Finish();
    }
    m_finished = true;
}

// Output frames still owed by the resampling run once finished (after the resampler's own,
// the rest of the length in silence; past it, nothing).
std::size_t CTempoPitchEngine::Owed() const
{
    return static_cast<std::size_t>(std::max<std::int64_t>(m_ownFrames - m_given, 0));
}

std::size_t CTempoPitchEngine::ReadyFrames() const
{
    if (!m_resampling) return m_splice.ReadyFrames();
    if (!m_finished) return m_resampler.ReadyFrames();
    return Owed();
}

std::size_t CTempoPitchEngine::Take(std::span<std::int16_t> samples)
{
    if (!m_resampling) {
        const std::size_t got = m_splice.Take(samples);
        m_given += static_cast<std::int64_t>(got / static_cast<std::size_t>(m_channels));
        return got;
    }
    std::size_t room = samples.size() / static_cast<std::size_t>(m_channels);
    if (m_finished) room = std::min(room, Owed());
    std::size_t got = m_resampler.Take(samples.first(room * static_cast<std::size_t>(m_channels)));
    std::size_t frames = got / static_cast<std::size_t>(m_channels);
    if (m_finished && frames < room && m_resampler.ReadyFrames() == 0) {
        // The resampler ended a few frames short of the length: silence makes it up.
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(got),
                  samples.begin() + static_cast<std::ptrdiff_t>(room * static_cast<std::size_t>(m_channels)), 0);
        frames = room;
        got = room * static_cast<std::size_t>(m_channels);
    }
    m_given += static_cast<std::int64_t>(frames);
    return got;
}

void CTempoPitchEngine::Reset()
{
    m_splice.Reset();
    m_resampler.Reset();
    m_resampling = m_pitch != 1.0;
    m_ownFrames = 0;
    m_given = 0;
    m_put = 0;
    m_anchorPut = 0;
    m_anchorOut = 0.0;
    m_finished = false;
}

std::int64_t CTempoPitchEngine::LatencyFrames() const
{
    const std::int64_t splice = m_splice.LatencyFrames();
    if (!m_resampling) return splice;
    return static_cast<std::int64_t>(std::ceil((splice + m_resampler.LatencyFrames()) / m_pitch));
}

std::int64_t CTempoPitchEngine::MaxLatencyFrames() const
{
    const SpliceFrames& f = m_splice.Frames();
    return f.highest + f.step + 2 * CResampler::kZeroCrossings / CResampler::kMinStep;
}
