#include "wave/SpliceChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

std::int64_t Floor(std::int64_t v, std::int64_t d)
{
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

}  // namespace

CSpliceChoice::CSpliceChoice(const SpliceFrames& frames, int channels, CStretchKernel& kernel)
    : m_f(frames), m_channels(channels), m_kernel(kernel)
{
}

std::int64_t CSpliceChoice::Place(const SpliceInputView& input, std::int64_t t, std::int64_t q,
                                  std::span<const std::int16_t> next, std::int64_t last, std::int64_t end,
                                  double factor)
{
    m_input = input;
    m_q = q;
    m_next = next;
    // The side the drift grows to: above 1 the output copies faster than the timing moves on.
    const std::int64_t side = factor > 1.0 ? 1 : factor < 1.0 ? -1 : 0;
    const std::int64_t slack = SpliceSlackAt(m_f, factor);
    const std::int64_t drift = q - t, ahead = side == 0 ? std::abs(drift) : side * drift;
    // Near the end of a longer output: `last` is the input from which the rest of the output
    // reaches the input's end exactly. A continuation past it would end the output in silence, so
    // once that point is within reach the splice lands within reach before it.
    const bool ending = last != INT64_MAX && q > last && last >= t - m_f.reach;
    // Until then the output may go on from a position past `last` only while the fade of the next
    // decision, a step on, is still input: a fade from the silence after the end dips the sound.
    // Past `bound` it splices now, to a position at or before it.
    const std::int64_t bound = last != INT64_MAX ? std::max(last, end - std::int64_t(m_f.step) - m_f.fade) : INT64_MAX;
    const bool late = q > bound;
    // A splice lands on the far side of the timing, so that the drift takes a whole sequence to
    // cross to this side again; behind it, by more than a search's reach (the factor changed),
    // it splices too.
    // A continuation beyond the positions held (only at factors far from 1, whose drift per
    // step exceeds the drift allowed): its attacks are not looked at.
    const bool far = q < t - m_f.drift - m_f.reach || q > t + std::int64_t(m_f.drift) + m_f.reach + m_f.step;
    if (!ending && !far) {
        const std::int64_t synced = OnTime(t, q, factor);
        if (synced >= 0 && synced <= bound) return synced;
    }
    if (ahead <= slack && ahead >= -slack - m_f.reach && !ending && !late) return q;
    const std::int64_t target = t - side * slack;
    std::int64_t lo = std::max<std::int64_t>(0, (ending ? last : target) - m_f.reach);
    std::int64_t hi = std::max(lo, ending ? last : target + m_f.reach);
    // The positions end at the bound (or at the start, of an input shorter than a step), a reach
    // of them at least: the bound is within a step and a fade of the input's end, and so of t.
    if (hi > bound) {
        hi = std::max<std::int64_t>(0, bound);
        lo = std::max<std::int64_t>(0, std::min(lo, hi - m_f.reach));
    }
    const bool heard = Correlate(lo, hi);
    if (far) {
        const std::int64_t any = heard ? Best(lo, hi, false) : -1;
        return any >= 0 ? any : t;
    }
    Onsets(std::min(lo, q), std::max(hi, q) + m_f.fade);
    // A silent continuation matches nothing: the splice lands as near the target as the attacks
    // let it.
    const std::int64_t clear = heard ? Best(lo, hi, true) : Nearest(std::max(lo, std::min(hi, target)), lo, hi);
    if (clear >= 0) return clear;
    const std::int64_t shorter = !ending ? Shorter(t, q, side) : -1;
    if (shorter >= 0 && shorter <= bound) return shorter;
    // Waits for the attack to pass while the drift is within `wait` past the slack.
    const std::int64_t wait = std::min<std::int64_t>(m_f.drift, slack + m_f.wait);
    if (std::abs(drift) <= wait && !ending && !late) return q;
    const std::int64_t any = heard ? Best(lo, hi, false) : -1;
    return any >= 0 ? any : t;
}

// An attack that the next step would copy away from its time (by more than kSpliceOnTimeMs of
// output) is put on time by a splice before it: to the position, within the sync reach of the
// one that plays it at factor × its input time, that matches best and whose span holds no onset.
// −1 when no attack needs it, or no such position is held or clear.
std::int64_t CSpliceChoice::OnTime(std::int64_t t, std::int64_t q, double factor)
{
    // An onset too near q to splice before it (its guard blocks in the fade) is copied as it comes.
    const std::int64_t guard = (kSpliceOnsetBefore + 1) * std::int64_t(m_f.block);
    const std::int64_t o = NextOnset(q + m_f.fade + guard, q + m_f.step + m_f.fade + guard);
    if (o < 0) return -1;
    // In output frames: where the output would play the onset less where its timing wants it.
    const double late = double(o - q) - factor * double(o - t);
    if (std::abs(late) <= kSpliceOnTimeMs * m_f.perMs) return -1;
    const std::int64_t aim = o - std::int64_t(std::llround(factor * double(o - t)));
    const std::int64_t lo = aim - m_f.sync, hi = aim + m_f.sync;
    if (lo < std::max<std::int64_t>(0, t - m_f.drift - m_f.reach) || hi > t + m_f.drift + m_f.reach) return -1;
    if (!Correlate(lo, hi)) return -1;
    Onsets(std::min(lo, q), std::max(hi, q) + m_f.fade);
    return Best(lo, hi, true);
}

// When every splice to the target meets an attack: a shorter one toward it, at least half a reach
// from q (nearer, the input matches itself), that stops short of the attack; −1 when there is none.
// Its scan of the positions one by one after a silent continuation runs only while the attack
// blocks the target, a few decisions in a row at most.
std::int64_t CSpliceChoice::Shorter(std::int64_t t, std::int64_t q, std::int64_t side)
{
    if (side == 0) return -1;
    const std::int64_t least = std::max<std::int64_t>(1, m_f.reach / 2);
    const std::int64_t low = std::max<std::int64_t>(0, t - m_f.drift - m_f.reach), high = t + m_f.drift + m_f.reach;
    const std::int64_t lo = std::max(low, side > 0 ? q - least - 2 * m_f.reach : q + least);
    const std::int64_t hi = std::min(high, side > 0 ? q - least : q + least + 2 * m_f.reach);
    if (lo > hi) return -1;
    const bool heard = Correlate(lo, hi);
    Onsets(std::min(lo, q), std::max(hi, q) + m_f.fade);
    if (heard) return Best(lo, hi, true);
    // After a silent continuation: the clear position farthest from q, the nearest to the target.
    for (std::int64_t x = side > 0 ? lo : hi; x >= lo && x <= hi; x += side)
        if (!Touches(std::min(x, q), std::max(x, q) + m_f.fade)) return x;
    return -1;
}

// The position lo … hi nearest t (the lower of two) whose splice span holds no onset; −1 when
// there is none.
std::int64_t CSpliceChoice::Nearest(std::int64_t t, std::int64_t lo, std::int64_t hi) const
{
    for (std::int64_t d = 0; d <= m_f.reach; ++d) {
        for (const std::int64_t x : {t - d, t + d}) {
            if (x >= lo && x <= hi && !Touches(std::min(x, m_q), std::max(x, m_q) + m_f.fade)) return x;
        }
    }
    return -1;
}

// The correlation of the channels' mean at every position lo … hi with the continuation, and the
// energy at each; false when the continuation is silent. One correlation of the mean costs half of
// one per channel for stereo and places the splices as well, unless the channels cancel in the
// mean (a channel the other's inverse): when the continuation's mean holds under a quarter of the
// energy that channels without a likeness would leave in it, the sum of each channel's own
// correlation and energy is taken instead.
bool CSpliceChoice::Correlate(std::int64_t lo, std::int64_t hi)
{
    const int fade = m_f.fade;
    const int lags = int(hi - lo + 1);
    const int span = lags - 1 + fade;
    const std::size_t C = std::size_t(m_channels);
    m_window.resize(std::size_t(span));
    m_pattern.resize(std::size_t(fade));
    m_sums.assign(std::size_t(lags), 0);
    m_energy.assign(std::size_t(lags), 0);
    std::int64_t channelsEnergy = 0, meanEnergy = 0;
    for (const std::int16_t v : m_next)
        channelsEnergy += std::int64_t(v) * v;
    Mean(m_next.data(), fade, m_pattern.data());
    for (const std::int16_t v : m_pattern)
        meanEnergy += std::int64_t(v) * v;
    if (channelsEnergy == 0) return false;
    if (C == 1 || 4 * std::int64_t(C) * std::int64_t(C) * meanEnergy >= channelsEnergy) {
        Mean(m_input.Frame(lo), span, m_window.data());
        AddCorrelation(lags);
        return true;
    }
    for (std::size_t c = 0; c < C; ++c) {
        for (std::size_t i = 0; i < std::size_t(fade); ++i)
            m_pattern[i] = m_next[i * C + c];
        const std::int16_t* frames = m_input.Frame(lo) + c;
        for (std::size_t i = 0; i < m_window.size(); ++i)
            m_window[i] = frames[i * C];
        AddCorrelation(lags);
    }
    return true;
}

// Adds the correlation of m_pattern at every position of m_window, and the energy there.
void CSpliceChoice::AddCorrelation(int lags)
{
    const int fade = m_f.fade;
    bool sound = false;
    for (std::int16_t& v : m_pattern) {
        v = std::max<std::int16_t>(v, -32767);
        sound = sound || v != 0;
    }
    if (!sound) return;  // adds 0 to every sum; the energies then count for nothing
    m_channelSums.resize(std::size_t(lags));
    m_kernel.Match(m_window.data(), m_pattern.data(), fade, lags, m_channelSums.data());
    std::int64_t e = 0;
    for (int i = 0; i < fade; ++i)
        e += std::int64_t(m_window[std::size_t(i)]) * m_window[std::size_t(i)];
    for (int o = 0; o < lags; ++o) {
        m_sums[std::size_t(o)] += m_channelSums[std::size_t(o)];
        m_energy[std::size_t(o)] += e;
        if (o + 1 == lags) break;
        const std::int64_t in = m_window[std::size_t(o + fade)], gone = m_window[std::size_t(o)];
        e += in * in - gone * gone;
    }
}

// The channels' mean of each frame, truncated toward zero.
void CSpliceChoice::Mean(const std::int16_t* frames, int count, std::int16_t* to) const
{
    const int C = m_channels;
    if (C == 1) {
        std::copy_n(frames, count, to);
        return;
    }
    if (C == 2) {
        for (int f = 0; f < count; ++f)
            to[f] = std::int16_t((int(frames[2 * f]) + int(frames[2 * f + 1])) / 2);
        return;
    }
    for (int f = 0; f < count; ++f) {
        int sum = 0;
        for (int c = 0; c < C; ++c)
            sum += frames[std::size_t(f) * std::size_t(C) + std::size_t(c)];
        to[f] = std::int16_t(sum / C);
    }
}

// The position lo … hi with the best normalised correlation above 0 (the first of equals), among
// those whose splice span holds no onset when `clear`; −1 when there is none.
std::int64_t CSpliceChoice::Best(std::int64_t lo, std::int64_t hi, bool clear) const
{
    // c / √E compared as c² × E' against c'² × E, in double: the same order for every kernel.
    double bestSquare = 0.0, bestEnergy = 1.0;
    std::int64_t at = -1;
    for (std::int64_t x = lo; x <= hi; ++x) {
        const std::int64_t c = m_sums[std::size_t(x - lo)];
        if (c <= 0) continue;
        const double square = double(c) * double(c), energy = double(m_energy[std::size_t(x - lo)]);
        if (!(square * bestEnergy > bestSquare * energy)) continue;
        if (clear && Touches(std::min(x, m_q), std::max(x, m_q) + m_f.fade)) continue;
        bestSquare = square;
        bestEnergy = energy;
        at = x;
    }
    return at;
}

// Finds the onset blocks among blocks first … last (m_onset[i] for block first + i): each has
// kSpliceOnsetRise times the energy of every one of the kSpliceOnsetHistory blocks before it, and a
// mean square of at least kSpliceOnsetFloor².
void CSpliceChoice::OnsetBlocks(std::int64_t first, std::int64_t last)
{
    const std::int64_t B = m_f.block;
    const std::int64_t from = first - kSpliceOnsetHistory;
    const std::size_t count = std::size_t(last - from + 1);
    m_blockEnergy.assign(count, 0);
    const int C = m_channels;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t* s = m_input.Frame((from + std::int64_t(i)) * B);
        std::int64_t e = 0;
        for (std::int64_t j = 0; j < B * C; ++j)
            e += std::int64_t(s[j]) * s[j];
        m_blockEnergy[i] = e;
    }
    m_onset.assign(std::size_t(last - first + 1), 0);
    const std::int64_t floor = kSpliceOnsetFloor * kSpliceOnsetFloor * B * C;
    for (std::size_t b = kSpliceOnsetHistory; b < count; ++b) {
        const std::int64_t e = m_blockEnergy[b];
        if (e < floor) continue;
        std::int64_t before = 0;
        for (int k = 1; k <= kSpliceOnsetHistory; ++k)
            before = std::max(before, m_blockEnergy[b - std::size_t(k)]);
        if (e >= kSpliceOnsetRise * before) m_onset[b - kSpliceOnsetHistory] = 1;
    }
}

// Marks the blocks near an onset for the frames [from, to).
void CSpliceChoice::Onsets(std::int64_t from, std::int64_t to)
{
    const std::int64_t B = m_f.block;
    // Blocks by floor division.
    m_block0 = Floor(from, B) - kSpliceOnsetAfter;
    const std::int64_t last = Floor(to - 1, B) + kSpliceOnsetBefore;
    OnsetBlocks(m_block0, last);
    // m_marked[i]: blocks m_block0 … m_block0 + i − 1 holding a mark, counted.
    const std::size_t marks = std::size_t(last - m_block0 + 1);
    m_near.assign(marks, 0);
    for (std::size_t b = 0; b < marks; ++b) {
        if (!m_onset[b]) continue;
        const std::int64_t block = m_block0 + std::int64_t(b);
        for (std::int64_t m = block - kSpliceOnsetBefore; m <= block + kSpliceOnsetAfter; ++m)
            if (m >= m_block0 && m <= last) m_near[std::size_t(m - m_block0)] = 1;
    }
    m_marked.assign(marks + 1, 0);
    for (std::size_t i = 0; i < marks; ++i)
        m_marked[i + 1] = m_marked[i] + m_near[i];
}

// The first frame of the first onset block that begins in [from, to); −1 when there is none.
std::int64_t CSpliceChoice::NextOnset(std::int64_t from, std::int64_t to)
{
    const std::int64_t B = m_f.block;
    const std::int64_t first = Floor(from + B - 1, B), last = Floor(to - 1, B);
    if (last < first) return -1;
    OnsetBlocks(first, last);
    for (std::size_t b = 0; b < m_onset.size(); ++b)
        if (m_onset[b]) return (first + std::int64_t(b)) * B;
    return -1;
}

// Whether frames [from, to) meet a block near an onset.
bool CSpliceChoice::Touches(std::int64_t from, std::int64_t to) const
{
    const std::int64_t a = Floor(from, m_f.block) - m_block0;
    const std::int64_t b = Floor(to - 1, m_f.block) - m_block0;
    return m_marked[std::size_t(b + 1)] - m_marked[std::size_t(a)] > 0;
}
