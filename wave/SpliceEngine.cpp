#include "wave/SpliceEngine.h"

#include "wave/StretchTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// Input frames read in one go by Put, besides those a decision holds.
constexpr std::int64_t kPutFrames = 4096;

// The weights of the splice's cross-fade, each repeated for every channel: the smoothstep
// 3u² − 2u³ at u = (i + ½) / fade, whose mirror image adds up to 1 with it.
std::vector<float> FadeWeights(int fade, int channels)
{
    std::vector<float> w(std::size_t(fade) * std::size_t(channels));
    for (int i = 0; i < fade; ++i) {
        const double u = (double(i) + 0.5) / double(fade);
        std::fill_n(w.begin() + std::ptrdiff_t(i) * channels, channels, float(u * u * (3.0 - 2.0 * u)));
    }
    return w;
}

int CheckedChannels(int channels)
{
    if (channels < 1 || channels > kStretchMaxChannels) throw std::invalid_argument("splice engine: channels");
    return channels;
}

SpliceFrames CheckedFrames(int rateHz)
{
    if (rateHz <= 0) throw std::invalid_argument("splice engine: rate");
    return SpliceFramesAt(rateHz);
}

std::unique_ptr<CStretchKernel> CheckedKernel(StretchKernelKind kind)
{
    std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(kind, 1, 1);
    if (!kernel) throw std::invalid_argument("splice engine: kernel not available");
    return kernel;
}

}  // namespace

CSpliceEngine::CSpliceEngine(int channels, int rateHz, StretchKernelKind kernel)
    : m_channels(CheckedChannels(channels)), m_f(CheckedFrames(rateHz)), m_kernel(CheckedKernel(kernel)),
      m_choice(m_f, m_channels, *m_kernel), m_weights(FadeWeights(m_f.fade, m_channels)),
      m_next(std::size_t(m_f.fade) * std::size_t(m_channels))
{
    // A decision holds its lowest frame up to the highest, and the input its output stands for.
    const std::int64_t hold =
        m_f.lowest + m_f.highest + std::int64_t(std::ceil(double(m_f.step) / kSpliceMinFactor)) + 2;
    m_in.resize(std::size_t(hold + kPutFrames) * std::size_t(m_channels));
    Reset();
}

void CSpliceEngine::SetFactor(double factor)
{
    if (std::isnan(factor)) return;
    factor = std::clamp(factor, kSpliceMinFactor, kSpliceMaxFactor);
    m_pending = factor == m_factor ? 0.0 : factor;
    if (m_finished) {
        TakePendingFactor();
        PlanEnd();
        RunSteps();
    }
}

double CSpliceEngine::Factor() const
{
    return m_pending != 0.0 ? m_pending : m_factor;
}

void CSpliceEngine::Reset()
{
    if (m_pending != 0.0) m_factor = m_pending;
    m_pending = 0.0;
    m_origin = m_anchorY = m_anchorT = 0;
    m_y = m_q = 0;
    std::fill(m_next.begin(), m_next.end(), std::int16_t(0));
    m_finished = false;
    m_end = INT64_MAX;
    // Frames before the first are silence, as far as a decision at frame 0 reads.
    m_lo = 0;
    m_first = -m_f.lowest;
    m_held = 0;
    m_put = 0;
    std::fill_n(m_in.begin(), std::size_t(m_f.lowest) * std::size_t(m_channels), std::int16_t(0));
    m_carry.clear();
    m_ready.clear();
    m_readyLo = 0;
}

std::int64_t CSpliceEngine::StartFrom(std::int64_t outputFrame)
{
    TakePendingFactor();
    m_origin = std::max<std::int64_t>(outputFrame, 0);
    const std::int64_t from = std::max<std::int64_t>(0, Nominal(m_origin) - m_f.lowest);
    if (from > 0) {
        m_lo = 0;
        m_first = m_held = m_put = from;
    }
    return from;
}

void CSpliceEngine::Put(std::span<const std::int16_t> samples)
{
    if (m_finished) return;
    const std::size_t C = std::size_t(m_channels);
    if (!m_carry.empty()) {
        const std::size_t n = std::min(C - m_carry.size(), samples.size());
        m_carry.insert(m_carry.end(), samples.begin(), samples.begin() + std::ptrdiff_t(n));
        samples = samples.subspan(n);
        if (m_carry.size() < C) return;
        Append(m_carry.data(), 1);
        m_carry.clear();
        RunSteps();
    }
    while (samples.size() >= C) {
        const std::int64_t frames = std::min<std::int64_t>(std::int64_t(samples.size() / C), kPutFrames);
        Append(samples.data(), frames);
        samples = samples.subspan(std::size_t(frames) * C);
        RunSteps();
    }
    m_carry.assign(samples.begin(), samples.end());
}

std::size_t CSpliceEngine::Take(std::span<std::int16_t> samples)
{
    const std::size_t C = std::size_t(m_channels);
    const std::size_t n = std::min(samples.size() / C * C, m_ready.size() - m_readyLo);
    std::copy_n(m_ready.begin() + std::ptrdiff_t(m_readyLo), n, samples.begin());
    m_readyLo += n;
    if (m_readyLo == m_ready.size()) {
        m_ready.clear();
        m_readyLo = 0;
    }
    return n;
}

std::size_t CSpliceEngine::ReadyFrames() const
{
    return (m_ready.size() - m_readyLo) / std::size_t(m_channels);
}

void CSpliceEngine::Finish()
{
    if (m_finished) return;
    m_finished = true;
    m_carry.clear();  // a piece of a frame at the end is left out
    TakePendingFactor();
    PlanEnd();
    RunSteps();
}

std::int64_t CSpliceEngine::LatencyFrames() const
{
    // The input position the next output frame to be taken stands for.
    const double taken = double(m_origin + m_y - std::int64_t(ReadyFrames()) - m_anchorY);
    const double at = double(m_anchorT) + taken / Factor();
    return std::max<std::int64_t>(0, m_put - std::int64_t(std::floor(at)));
}

std::int64_t CSpliceEngine::Nominal(std::int64_t outputFrame) const
{
    return m_anchorT + std::int64_t(double(outputFrame - m_anchorY) / m_factor);
}

void CSpliceEngine::TakePendingFactor()
{
    if (m_pending == 0.0) return;
    const std::int64_t y = m_origin + m_y;
    m_anchorT = Nominal(y);
    m_anchorY = y;
    m_factor = m_pending;
    m_pending = 0.0;
}

void CSpliceEngine::PlanEnd()
{
    const std::int64_t owed = std::int64_t(double(std::max<std::int64_t>(0, m_put - m_anchorT)) * m_factor);
    m_end = std::max(m_y, m_anchorY + owed - m_origin);
}

void CSpliceEngine::RunSteps()
{
    while (Step()) {}
}

// The next decision and its output, when the input it reads is there.
bool CSpliceEngine::Step()
{
    if (m_y >= m_end) return false;
    if (!m_finished) TakePendingFactor();
    const std::int64_t Y = m_origin + m_y;
    const std::int64_t n = std::min<std::int64_t>(m_f.step, m_end - m_y);
    const std::int64_t t = Nominal(Y);
    // Everything the decision may read: the positions around t, the onset blocks before them and
    // the continuation at q, within t ± (drift + one step's drift); and past the input the step's
    // output stands for, so that before the end is known the input holds more than the output made.
    const std::int64_t hi = std::max(t + m_f.highest, Nominal(Y + n) + 2);
    if (!m_finished && m_put < hi) return false;
    Drop(t - m_f.lowest);
    if (m_held < hi) {
        // Past the input's end: silence.
        if (std::size_t(hi - m_first) * std::size_t(m_channels) > m_in.size() - m_lo) Compact();
        std::fill_n(m_in.begin() + std::ptrdiff_t(m_lo + std::size_t(m_held - m_first) * std::size_t(m_channels)),
                    std::size_t(hi - m_held) * std::size_t(m_channels), std::int16_t(0));
        m_held = hi;
    }
    if (m_y == 0) m_q = t;
    const std::int64_t last = m_finished ? m_put - (m_end - m_y) : INT64_MAX;
    const SpliceInputView input = View();
    const std::int64_t x = m_choice.Place(input, t, m_q, m_next, last, m_finished ? m_put : INT64_MAX, m_factor);

    const std::size_t C = std::size_t(m_channels);
    const std::size_t at = m_ready.size();
    m_ready.resize(at + std::size_t(n) * C);
    std::int16_t* out = m_ready.data() + at;
    const std::int64_t faded = x == m_q ? 0 : std::min<std::int64_t>(m_f.fade, n);
    if (faded > 0) {
        std::copy_n(m_next.begin(), std::size_t(faded) * C, out);
        m_kernel->CrossFade(out, input.Frame(x), std::span<const float>(m_weights).first(std::size_t(faded) * C));
    }
    std::copy_n(input.Frame(x + faded), std::size_t(n - faded) * C, out + std::size_t(faded) * C);
    m_q = x + n;
    std::copy_n(input.Frame(m_q), m_next.size(), m_next.begin());
    m_y += n;
    return true;
}

// Appends `frames` whole frames of input.
void CSpliceEngine::Append(const std::int16_t* samples, std::int64_t frames)
{
    const std::size_t C = std::size_t(m_channels);
    Drop(Nominal(m_origin + m_y) - m_f.lowest);
    if (m_lo + std::size_t(m_held - m_first + frames) * C > m_in.size()) Compact();
    std::copy_n(samples, std::size_t(frames) * C,
                m_in.begin() + std::ptrdiff_t(m_lo + std::size_t(m_held - m_first) * C));
    m_held += frames;
    m_put += frames;
}

// Lets go of the frames below `below`: the next decision reads none of them.
void CSpliceEngine::Drop(std::int64_t below)
{
    const std::int64_t drop = std::min(below, m_held) - m_first;
    if (drop <= 0) return;
    m_lo += std::size_t(drop) * std::size_t(m_channels);
    m_first += drop;
}

// Moves the frames held to the start of the buffer.
void CSpliceEngine::Compact()
{
    const std::size_t samples = std::size_t(m_held - m_first) * std::size_t(m_channels);
    std::memmove(m_in.data(), m_in.data() + m_lo, samples * sizeof(std::int16_t));
    m_lo = 0;
}

SpliceInputView CSpliceEngine::View() const
{
    return {m_in.data() + m_lo, m_first, m_channels};
}
