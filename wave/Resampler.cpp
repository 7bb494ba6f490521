#include "wave/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The Kaiser window's shape: about 90 dB of stop band with the transition the zero crossings
// leave.
constexpr double kKaiserBeta = 9.0;
// The pass band ends a little below the band's edge, so that the transition lies under it.
constexpr double kCutoff = 0.94;

// The zeroth-order modified Bessel function of the first kind (its series converges quickly for
// the window's arguments).
double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
    }
    return sum;
}

std::int16_t ToSample(float v)
{
    const float r = std::nearbyint(v);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

}  // namespace

CResampler::CResampler(int channels) : m_channels(std::max(channels, 1))
{
    m_sums.assign(static_cast<std::size_t>(m_channels), 0.0f);
    BuildTable();
}

void CResampler::SetStep(double step)
{
    if (!(step == step)) return;  // not a number
    step = std::clamp(step, kMinStep, kMaxStep);
    if (step == m_step) return;
    m_step = step;
    const double scale = std::min(1.0, 1.0 / step);
    if (scale != m_scale) {
        m_scale = scale;
        BuildTable();
    }
}

// The kernel, k(u) = c·s·sinc(c·s·u)·w(u / reach), for u from 0 to the reach, in input frames.
void CResampler::BuildTable()
{
    const double width = kZeroCrossings / m_scale;  // the reach, in input frames
    m_reach = static_cast<int>(std::ceil(width));
    m_tableStep = kPhases;
    const int points = static_cast<int>(std::ceil(width * m_tableStep)) + 2;
    m_table.assign(static_cast<std::size_t>(points), 0.0f);
    const double band = kCutoff * m_scale;
    const double norm = BesselI0(kKaiserBeta);
    for (int i = 0; i < points; ++i) {
        const double u = i / m_tableStep;
        if (u >= width) break;
        const double x = std::numbers::pi * band * u;
        const double sinc = u == 0.0 ? 1.0 : std::sin(x) / x;
        const double r = u / width;
        const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
        m_table[static_cast<std::size_t>(i)] = static_cast<float>(band * sinc * window);
    }
    m_weights.assign(static_cast<std::size_t>(2 * m_reach + 1), 0.0f);
}

void CResampler::Put(std::span<const std::int16_t> samples)
{
    const std::size_t frames = samples.size() / static_cast<std::size_t>(m_channels);
    const std::size_t count = frames * static_cast<std::size_t>(m_channels);
    m_input.reserve(m_input.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        m_input.push_back(static_cast<float>(samples[i]));
    m_received += static_cast<std::int64_t>(frames);
}

void CResampler::Finish()
{
    m_finished = true;
}

void CResampler::Reset()
{
    m_input.clear();
    m_first = 0;
    m_received = 0;
    m_finished = false;
    m_index = 0;
    m_fraction = 0.0;
}

// Frame j is ready once the input reaches its position plus the reach, or has ended after its
// position. Counted by stepping, exactly as Take steps.
bool CResampler::IsReady(std::int64_t index) const
{
    return m_finished ? index < m_received : index + m_reach < m_received;
}

std::size_t CResampler::ReadyFrames() const
{
    std::size_t ready = 0;
    std::int64_t index = m_index;
    double fraction = m_fraction;
    while (IsReady(index)) {
        ++ready;
        fraction += m_step;
        const double whole = std::floor(fraction);
        index += static_cast<std::int64_t>(whole);
        fraction -= whole;
    }
    return ready;
}

std::size_t CResampler::Take(std::span<std::int16_t> samples)
{
    const std::size_t room = samples.size() / static_cast<std::size_t>(m_channels);
    std::size_t made = 0;
    while (made < room) {
        if (!IsReady(m_index)) break;
        Compute(samples.data() + made * static_cast<std::size_t>(m_channels));
        ++made;
        Advance();
    }
    DropConsumed();
    return made * static_cast<std::size_t>(m_channels);
}

void CResampler::Advance()
{
    m_fraction += m_step;
    const double whole = std::floor(m_fraction);
    m_index += static_cast<std::int64_t>(whole);
    m_fraction -= whole;
}

void CResampler::Compute(std::int16_t* out)
{
    const auto frameAt = [&](std::int64_t i) -> const float* {
        if (i < m_first || i >= m_received) return nullptr;  // before the start, or past the end
        return m_input.data() + static_cast<std::size_t>(i - m_first) * static_cast<std::size_t>(m_channels);
    };
    if (m_step == 1.0 && m_fraction == 0.0) {
        const float* x = frameAt(m_index);
        for (int c = 0; c < m_channels; ++c)
            out[c] = x ? static_cast<std::int16_t>(x[c]) : 0;
        return;
    }
    // The weights of the input frames m_index - m_reach + 1 … m_index + m_reach, whose distances
    // from the position are u = m_fraction + m_reach - 1 - k for k = 0 … 2·m_reach - 1.
    const int taps = 2 * m_reach;
    float sum = 0.0f;
    for (int k = 0; k < taps; ++k) {
        const double u = std::abs(m_fraction + (m_reach - 1 - k));
        const double at = u * m_tableStep;
        const auto i = static_cast<std::size_t>(at);
        float w = 0.0f;
        if (i + 1 < m_table.size()) {
            const float t = static_cast<float>(at - static_cast<double>(i));
            w = m_table[i] + t * (m_table[i + 1] - m_table[i]);
        }
        m_weights[static_cast<std::size_t>(k)] = w;
        sum += w;
    }
    const float gain = sum != 0.0f ? 1.0f / sum : 0.0f;
    std::fill(m_sums.begin(), m_sums.end(), 0.0f);
    float* a = m_sums.data();
    const std::int64_t from = m_index - m_reach + 1;
    for (int k = 0; k < taps; ++k) {
        const float* x = frameAt(from + k);
        if (!x) continue;
        const float w = m_weights[static_cast<std::size_t>(k)];
        for (int c = 0; c < m_channels; ++c)
            a[c] += w * x[c];
    }
    for (int c = 0; c < m_channels; ++c)
        out[c] = ToSample(a[c] * gain);
}

// The frames before the next position's reach are not needed again.
void CResampler::DropConsumed()
{
    const std::int64_t keepFrom = m_index - m_reach + 1;
    const std::int64_t drop = std::min(keepFrom - m_first, m_received - m_first);
    if (drop < 4096) return;  // in blocks, so that the copy is rare
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(drop * m_channels));
    m_first += drop;
}
