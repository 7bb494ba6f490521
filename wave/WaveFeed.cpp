#include "wave/WaveFeed.h"

#include <algorithm>
#include <cmath>

namespace {

// Input frames handed to the engine at a time: 23 ms at 44.1 kHz, so that a refill of one
// chunk takes few calls and the engine holds little more than it needs.
constexpr std::size_t kInputBlockFrames = 1024;

// The fade's weight of frame k of n: a smoothstep, whose weights and their mirror add up to 1,
// so a sound faded into itself keeps its level.
double SeamWeight(std::int64_t k, std::int64_t n)
{
    const double t = (double(k) + 0.5) / double(n);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

std::int64_t WaveFeedMap::WaveFrameOfInput(std::int64_t inputFrame) const
{
    if (!loop.IsSet() || startFrame >= loop.toFrame) return startFrame + inputFrame;
    const std::int64_t firstPass = loop.toFrame - startFrame;
    if (inputFrame < firstPass) return startFrame + inputFrame;
    return loop.fromFrame + (inputFrame - firstPass) % (loop.toFrame - loop.fromFrame);
}

std::int64_t WaveFeedMap::WaveFrameAt(std::int64_t outputFrame) const
{
    return WaveFrameOfInput(std::llround(double(std::max<std::int64_t>(outputFrame, 0)) * rate));
}

CWaveFeed::CWaveFeed(int channels, int rateHz, const WaveLiveSettings& settings, std::int64_t startFrame)
    : m_channels(channels),
      m_seamFrames(std::max(1, rateHz * kLoopSeamMs / 1000)), m_map{startFrame, settings.rate, settings.loop},
      m_readFrame(startFrame)
{
    if (settings.rate != 1.0 || settings.semitones != 0) {
        // The engine's factor is the output's length over the input's: the inverse of the tempo.
        m_engine.emplace(channels, rateHz);
        m_engine->SetFactor(1.0 / settings.rate);
        m_engine->SetPitch(std::exp2(settings.semitones / 12.0));
        m_input.resize(kInputBlockFrames * std::size_t(channels));
    }
}

std::size_t CWaveFeed::Fill(const CWave& wave, std::uint64_t endByte, std::span<std::int16_t> out)
{
    const std::size_t channels = std::size_t(m_channels);
    const std::int64_t total = std::int64_t(endByte / (channels * sizeof(std::int16_t)));
    const std::size_t want = out.size() / channels;
    if (m_done || want == 0) return 0;
    if (!m_engine) {
        const std::size_t read = ReadInput(wave, total, out.data(), want);
        m_done = m_inputEnded && read < want;
        return read * channels;
    }
    while (m_engine->ReadyFrames() < want && !m_inputEnded) {
        const std::size_t read = ReadInput(wave, total, m_input.data(), kInputBlockFrames);
        if (read > 0) m_engine->Put(std::span<const std::int16_t>(m_input.data(), read * channels));
        if (m_inputEnded) m_engine->Finish();
    }
    const std::size_t taken = m_engine->Take(out.first(want * channels));
    m_done = m_inputEnded && m_engine->ReadyFrames() == 0 && taken < want * channels;
    return taken;
}

bool CWaveFeed::PlaceSeam(const CWave& wave, std::int64_t total)
{
    // After the loop's end when the wave holds the frames there, else before both ends; shorter
    // where the loop or the wave's start leaves less room, and none (a plain jump from the end to
    // the start) when there is no room at all.
    const WaveLoop& loop = m_map.loop;
    const std::int64_t frames = std::min<std::int64_t>(m_seamFrames, (loop.toFrame - loop.fromFrame) / 2);
    if (loop.toFrame + frames <= total) {
        m_seam = {loop.toFrame, loop.fromFrame, frames};
    } else {
        const std::int64_t before = std::min(frames, loop.fromFrame);
        m_seam = {loop.toFrame - before, loop.fromFrame - before, before};
    }
    m_seamPlaced = true;
    if (m_seam.frames == 0) return true;

    // The start, moved by d within the reach, whose frames correlate best with the end's,
    // normalised by their energy (the end's is the same for every d); the nearest d of equals.
    const std::size_t channels = std::size_t(m_channels);
    const std::int64_t reach = m_seamFrames * kLoopAlignMs / kLoopSeamMs;
    const std::int64_t lowest = std::max(-reach, -m_seam.into);
    const std::int64_t highest =
        std::max<std::int64_t>(0, std::min(reach, (m_seam.from - m_seam.into) - 2 * m_seam.frames));
    const std::size_t n = std::size_t(m_seam.frames) * channels;
    m_seamLeaving.resize(n);
    std::vector<std::int16_t> around(std::size_t(highest - lowest + m_seam.frames) * channels);
    if (!ReadFrames(wave, m_seam.from, m_seamLeaving.data(), m_seam.frames) ||
        !ReadFrames(wave, m_seam.into + lowest, around.data(), highest - lowest + m_seam.frames))
        return false;
    std::int64_t best = 0;
    double bestScore = -2.0;
    for (std::int64_t d = lowest; d <= highest; ++d) {
        const std::int16_t* coming = around.data() + std::size_t(d - lowest) * channels;
        double products = 0, energy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            products += double(m_seamLeaving[i]) * coming[i];
            energy += double(coming[i]) * coming[i];
        }
        const double score = energy > 0 ? products / std::sqrt(energy) : 0.0;
        if (score > bestScore || (score == bestScore && std::abs(d) < std::abs(best))) {
            bestScore = score;
            best = d;
        }
    }
    m_seam.into += best;
    m_map.loop.fromFrame += best;  // the rounds after the first start there
    const auto first = around.begin() + std::ptrdiff_t(std::size_t(best - lowest) * channels);
    m_seamComing.assign(first, first + std::ptrdiff_t(n));
    return true;
}

bool CWaveFeed::ReadFrames(const CWave& wave, std::int64_t from, std::int16_t* to, std::int64_t frames)
{
    const std::uint64_t frameBytes = std::uint64_t(m_channels) * sizeof(std::int16_t);
    const std::uint64_t bytes = std::uint64_t(frames) * frameBytes;
    if (wave.ReadBytes(std::uint64_t(from) * frameBytes, to, bytes) == bytes) return true;
    m_cut = true;
    m_inputEnded = true;
    return false;
}

std::size_t CWaveFeed::ReadInput(const CWave& wave, std::int64_t total, std::int16_t* to, std::size_t frames)
{
    const std::size_t channels = std::size_t(m_channels);
    const WaveLoop& loop = m_map.loop;
    const bool loops = loop.IsSet() && m_map.startFrame < loop.toFrame && loop.toFrame <= total;
    std::size_t done = 0;
    while (done < frames && !m_inputEnded) {
        std::int64_t until = total;  // the frames up to here are copied as they are
        if (loops) {
            if (!m_seamPlaced && !PlaceSeam(wave, total)) break;
            const Seam& seam = m_seam;
            if (seam.frames == 0 && m_readFrame >= loop.toFrame) m_readFrame = loop.fromFrame;
            if (m_readFrame >= seam.from && m_readFrame < seam.from + seam.frames) {
                const std::int64_t k = m_readFrame - seam.from;
                const double w = SeamWeight(k, seam.frames);
                for (std::size_t c = 0; c < channels; ++c) {
                    const std::size_t i = std::size_t(k) * channels + c;
                    to[done * channels + c] =
                        static_cast<std::int16_t>(std::lround(m_seamLeaving[i] * (1.0 - w) + m_seamComing[i] * w));
                }
                ++done;
                if (++m_readFrame == seam.from + seam.frames) m_readFrame = seam.into + seam.frames;
                continue;
            }
            if (m_readFrame < seam.from) until = seam.from;
        }
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(frames - done), until - m_readFrame);
        if (n <= 0) {
            m_inputEnded = true;
            break;
        }
        if (!ReadFrames(wave, m_readFrame, to + done * channels, n)) break;
        m_readFrame += n;
        done += std::size_t(n);
    }
    return done;
}
