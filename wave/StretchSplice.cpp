#include "wave/StretchSplice.h"

#include "wave/StretchKernel.h"
#include "wave/StretchLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Blocks before an onset block whose energy it is compared with, and the blocks around it kept
// out of a splice: the one before (the attack may start there) and the two after (the rest of it).
constexpr int kOnsetHistory = 8;
constexpr int kOnsetBefore = 1;
constexpr int kOnsetAfter = 2;
// An onset block has at least this many times the energy of each block before it, and a mean
// square of at least kOnsetFloor² (about −41 dB under full scale).
constexpr std::int64_t kOnsetRise = 16;
constexpr std::int64_t kOnsetFloor = 300;

// The input frames [m_first, m_first + frames held) at m_data: read from the source as they are
// asked for; frames before 0 and from N on are silence. The lowest frame asked for never goes down.
class CSpliceInput {
public:
    CSpliceInput(CStretchSource& source, int channels, std::int64_t frames, std::int64_t capacityFrames)
        : m_source(source), m_channels(channels), m_limit(frames * channels),
          m_data(std::size_t(capacityFrames) * std::size_t(channels))
    {
    }

    // Holds frames [lo, hi) (hi − lo at most the capacity less a block); frames before lo are let go.
    void Hold(std::int64_t lo, std::int64_t hi)
    {
        const std::int64_t C = m_channels;
        if (!m_started) {
            // Nothing read yet: the source stands at frame 0; frames before it are silence.
            m_started = true;
            m_first = std::min<std::int64_t>(lo, 0);
        }
        const std::int64_t end = m_first * C + std::int64_t(m_samples);
        if (lo * C >= end && lo > m_first) {
            // Past everything held: pass over the source up to the frame.
            const std::int64_t from = std::max<std::int64_t>(end, 0), to = std::min(lo * C, m_limit);
            if (to > from && !m_ended) {
                const std::int64_t passed = m_source.Skip(to - from);
                m_given += passed;
                if (passed < to - from) {
                    m_ended = true;
                    m_limit = (from + passed) / C * C;
                }
            }
            m_first = lo;
            m_lo = 0;
            m_samples = 0;
        } else if (lo > m_first) {
            const std::size_t drop = std::size_t((lo - m_first) * C);
            m_lo += drop;
            m_samples -= drop;
            m_first = lo;
        }
        const std::size_t need = std::size_t((hi - m_first) * C);
        if (m_lo + need > m_data.size()) {
            // Moved back to the start only when the frames asked for would pass the end.
            std::memmove(m_data.data(), m_data.data() + m_lo, m_samples * sizeof(std::int16_t));
            m_lo = 0;
        }
        while (m_samples < need) {
            std::int16_t* at = m_data.data() + m_lo + m_samples;
            const std::int64_t e = m_first * C + std::int64_t(m_samples);
            std::size_t n = need - m_samples;
            if (e < 0) {
                n = std::min(n, std::size_t(-e));
                std::fill(at, at + n, std::int16_t(0));
            } else if (e < m_limit && !m_ended) {
                const std::size_t space = m_data.size() - m_lo - m_samples;
                n = m_source.Read(at, std::size_t(std::min<std::int64_t>(std::int64_t(space), m_limit - e)));
                m_given += std::int64_t(n);
                if (n == 0) End(e);
            } else {
                std::fill(at, at + n, std::int16_t(0));
            }
            m_samples += n;
        }
    }

    // Whether the source has given all it holds, and the whole frames it gave by then (of an
    // open-ended source, its length N).
    bool Ended() const { return m_ended; }
    std::int64_t FramesGiven() const { return m_given / m_channels; }

    const std::int16_t* Frame(std::int64_t frame) const
    {
        return m_data.data() + m_lo + std::size_t((frame - m_first) * m_channels);
    }

private:
    // The source ended at sample `at`: a piece of a frame there is left out, as when N is known.
    void End(std::int64_t at)
    {
        m_ended = true;
        const std::int64_t whole = at / m_channels * m_channels;
        if (whole < at) {
            const std::size_t keep = m_samples - std::size_t(at - whole);
            std::fill(m_data.begin() + std::ptrdiff_t(m_lo + keep), m_data.begin() + std::ptrdiff_t(m_lo + m_samples),
                      std::int16_t(0));
        }
        m_limit = std::min(m_limit, whole);
    }

    CStretchSource& m_source;
    int m_channels;
    std::int64_t m_limit;  // samples of the N frames; for an open-ended source, of all it gave once it ended
    std::vector<std::int16_t> m_data;
    bool m_started = false;
    bool m_ended = false;      // the source gave no more
    std::int64_t m_given = 0;  // samples the source gave or passed over
    std::int64_t m_first = 0;  // frame at m_data[m_lo]
    std::size_t m_lo = 0;
    std::size_t m_samples = 0;  // samples held from m_first on (a piece of a frame at the end)
};

// The weights of the splice's cross-fade, each repeated for every channel: the smoothstep
// 3u² − 2u³ at u = (i + ½) / kSpliceFade, whose mirror image adds up to 1 with it.
std::vector<float> FadeWeights(int channels)
{
    std::vector<float> w(std::size_t(kSpliceFade) * std::size_t(channels));
    for (int i = 0; i < kSpliceFade; ++i) {
        const double u = (double(i) + 0.5) / double(kSpliceFade);
        std::fill_n(w.begin() + std::ptrdiff_t(i) * channels, channels, float(u * u * (3.0 - 2.0 * u)));
    }
    return w;
}

// One run: its position in the input and the output, and its scratch buffers.
class CSpliceRun {
public:
    // `open`: the source's length is known only when it ends; the run is from the start and
    // `layout` is planned for the longest input until then.
    CSpliceRun(const StretchLayout& layout, bool open, float factor, int channels, CStretchKernel& kernel,
               CStretchSource& source, CStretchSink& sink)
        : m_layout(layout), m_open(open), m_factor(double(factor)), m_channels(channels), m_kernel(kernel),
          m_sink(sink), m_input(source, channels, open ? kStretchMaxInputSamples + 1 : layout.inputSamples,
                                kCapacity + std::int64_t(double(kSpliceStep) / m_factor) + 2),
          m_weights(FadeWeights(channels)), m_out(std::size_t(kSpliceStep) * std::size_t(channels)),
          m_next(std::size_t(kSpliceFade) * std::size_t(channels))
    {
    }

    // Writes the next min(kSpliceStep, left) frames; false when all are written or the run
    // stops (Status says why).
    bool Step()
    {
        if (m_status != StretchStatus::Done) return false;
        std::int64_t n = std::min<std::int64_t>(kSpliceStep, m_layout.count - m_y);
        if (n <= 0) return false;
        const std::int64_t t = Nominal(m_layout.skip + m_y);
        if (m_y == 0) m_q = t;
        // Everything this step may read: the positions around t, the onset blocks before
        // them, and the continuation at q, which lies within t ± (kSpliceDrift + one step's
        // drift); and past the input the step's output stands for, so that an open-ended source
        // that has not ended holds more than the frames written.
        m_input.Hold(t - kLowest, std::max(t + kHighest, Nominal(m_layout.skip + m_y + n) + 2));
        if (m_open && !Plan()) return false;
        n = std::min<std::int64_t>(n, m_layout.count - m_y);
        if (n <= 0) return false;
        const std::size_t C = std::size_t(m_channels);
        const std::int64_t x = Place(t);
        std::int16_t* out = m_out.data();
        const std::int64_t copied = x == m_q ? 0 : std::min<std::int64_t>(kSpliceFade, n);
        if (copied > 0) {
            std::copy_n(m_next.begin(), std::size_t(copied) * C, out);
            m_kernel.CrossFade(out, m_input.Frame(x), std::span<const float>(m_weights).first(std::size_t(copied) * C));
        }
        std::copy_n(m_input.Frame(x + copied), std::size_t(n - copied) * C, out + std::size_t(copied) * C);
        m_sink.Write(out, std::size_t(n) * C);
        m_q = x + n;
        std::copy_n(m_input.Frame(m_q), m_next.size(), m_next.begin());
        m_y += n;
        ++m_steps;
        return true;
    }

    double Done() const { return m_layout.count > 0 ? double(m_y) / double(m_layout.count) : 1.0; }
    std::int64_t Written() const { return m_y; }
    std::int64_t Steps() const { return m_steps; }
    StretchStatus Status() const { return m_status; }
    const StretchLayout& Layout() const { return m_layout; }

private:
    // Of an open-ended source: once it has ended, the layout of its N frames from the start;
    // before, a refusal when it has given more than the longest input. False when the run stops.
    bool Plan()
    {
        if (!m_input.Ended()) {
            if (m_input.FramesGiven() > kStretchMaxInputSamples) m_status = StretchStatus::TooLong;
            return m_status == StretchStatus::Done;
        }
        m_open = false;
        const std::int64_t N = m_input.FramesGiven();
        if (N > kStretchMaxInputSamples) {
            m_status = StretchStatus::TooLong;
            return false;
        }
        m_status = PlanStretch(N, float(m_factor), 0.0f, 1, m_layout);
        if (m_status == StretchStatus::EmptyInput) m_status = StretchStatus::NothingLeft;
        return m_status == StretchStatus::Done;
    }

    // Frames held below t and from t on: the onset history of the lowest span checked, and the
    // continuation's copy and the next frames after the highest position.
    static constexpr std::int64_t kLowest =
        kSpliceDrift + kSpliceReach + (kOnsetHistory + kOnsetAfter + 2) * kSpliceBlock;
    static constexpr std::int64_t kHighest = kSpliceDrift + 2 * kSpliceReach + 2 * kSpliceStep + 2 * kSpliceFade +
                                             (kOnsetBefore + kOnsetAfter + 2) * kSpliceBlock;
    static constexpr std::int64_t kCapacity = kLowest + kHighest + kStretchStreamBlockFrames;

    std::int64_t Nominal(std::int64_t outputFrame) const { return std::int64_t(double(outputFrame) / m_factor); }

    // The input frame the step continues from: q, or the position of a splice.
    std::int64_t Place(std::int64_t t)
    {
        const std::int64_t drift = m_q - t;
        // Near the end of a longer output: the input from which the rest of the output reaches
        // the input's end exactly. A continuation past it would end the output in silence, so
        // once that point is within reach the splice lands within kSpliceReach before it.
        const std::int64_t last = m_open ? INT64_MAX : m_layout.inputSamples - (m_layout.count - m_y);
        const bool ending = m_q > last && last >= t - kSpliceReach;
        if (std::abs(drift) <= kSpliceSlack && !ending) return m_q;
        const std::int64_t lo = std::max<std::int64_t>(0, (ending ? last : t) - kSpliceReach);
        const std::int64_t hi = ending ? std::max(lo, last) : t + kSpliceReach;
        // A continuation beyond the positions held (only at factors far from 1, whose drift per
        // step exceeds the drift allowed): its attacks are not looked at.
        const bool far = m_q < t - kSpliceDrift - kSpliceReach || m_q > t + kSpliceDrift + kSpliceReach + kSpliceStep;
        const bool heard = Correlate(lo, hi);
        if (far) {
            const std::int64_t any = heard ? Best(lo, hi, false) : -1;
            return any >= 0 ? any : t;
        }
        Onsets(std::min(lo, m_q), std::max(hi, m_q) + kSpliceFade);
        // A silent continuation matches nothing: the splice lands as near t as the attacks let it.
        const std::int64_t clear = heard ? Best(lo, hi, true) : Nearest(t, lo, hi);
        if (clear >= 0) return clear;
        if (std::abs(drift) <= kSpliceDrift && !ending) return m_q;
        const std::int64_t any = heard ? Best(lo, hi, false) : -1;
        return any >= 0 ? any : t;
    }

    // The position lo … hi nearest t (the lower of two) whose splice span holds no onset; −1
    // when there is none.
    std::int64_t Nearest(std::int64_t t, std::int64_t lo, std::int64_t hi) const
    {
        for (std::int64_t d = 0; d <= kSpliceReach; ++d) {
            for (const std::int64_t x : {t - d, t + d}) {
                if (x >= lo && x <= hi && !Touches(std::min(x, m_q), std::max(x, m_q) + kSpliceFade)) return x;
            }
        }
        return -1;
    }

    // The correlation of the channels' mean at every position lo … hi with the continuation,
    // and the energy at each; false when the continuation is silent. One correlation of the
    // mean costs half of one per channel for stereo and places the splices as well, unless the
    // channels cancel in the mean (a channel the other's inverse): when the continuation's mean
    // holds under a quarter of the energy that channels without a likeness would leave in it,
    // the sum of each channel's own correlation and energy is taken instead.
    bool Correlate(std::int64_t lo, std::int64_t hi)
    {
        const int lags = int(hi - lo + 1);
        const int span = lags - 1 + kSpliceFade;
        const std::size_t C = std::size_t(m_channels);
        m_window.resize(std::size_t(span));
        m_pattern.resize(std::size_t(kSpliceFade));
        m_sums.assign(std::size_t(lags), 0);
        m_energy.assign(std::size_t(lags), 0);
        std::int64_t channelsEnergy = 0, meanEnergy = 0;
        for (const std::int16_t v : m_next)
            channelsEnergy += std::int64_t(v) * v;
        Mean(m_next.data(), kSpliceFade, m_pattern.data());
        for (const std::int16_t v : m_pattern)
            meanEnergy += std::int64_t(v) * v;
        if (channelsEnergy == 0) return false;
        if (C == 1 || 4 * std::int64_t(C) * std::int64_t(C) * meanEnergy >= channelsEnergy) {
            Mean(m_input.Frame(lo), span, m_window.data());
            AddCorrelation(lags);
            return true;
        }
        for (std::size_t c = 0; c < C; ++c) {
            for (std::size_t i = 0; i < std::size_t(kSpliceFade); ++i)
                m_pattern[i] = m_next[i * C + c];
            const std::int16_t* frames = m_input.Frame(lo) + c;
            for (std::size_t i = 0; i < m_window.size(); ++i)
                m_window[i] = frames[i * C];
            AddCorrelation(lags);
        }
        return true;
    }

    // Adds the correlation of m_pattern at every position of m_window, and the energy there.
    void AddCorrelation(int lags)
    {
        bool sound = false;
        for (std::int16_t& v : m_pattern) {
            v = std::max<std::int16_t>(v, -32767);
            sound = sound || v != 0;
        }
        if (!sound) return;  // adds 0 to every sum; the energies then count for nothing
        m_channelSums.resize(std::size_t(lags));
        m_kernel.Match(m_window.data(), m_pattern.data(), kSpliceFade, lags, m_channelSums.data());
        std::int64_t e = 0;
        for (int i = 0; i < kSpliceFade; ++i)
            e += std::int64_t(m_window[std::size_t(i)]) * m_window[std::size_t(i)];
        for (int o = 0; o < lags; ++o) {
            m_sums[std::size_t(o)] += m_channelSums[std::size_t(o)];
            m_energy[std::size_t(o)] += e;
            if (o + 1 == lags) break;
            const std::int64_t in = m_window[std::size_t(o + kSpliceFade)], gone = m_window[std::size_t(o)];
            e += in * in - gone * gone;
        }
    }

    // The channels' mean of each frame, truncated toward zero.
    void Mean(const std::int16_t* frames, int count, std::int16_t* to) const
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

    // The position lo … hi with the best normalised correlation above 0 (the first of equals),
    // among those whose splice span holds no onset when `clear`; −1 when there is none.
    std::int64_t Best(std::int64_t lo, std::int64_t hi, bool clear) const
    {
        // c / √E compared as c² × E' against c'² × E, in double: the same order for every kernel.
        double bestSquare = 0.0, bestEnergy = 1.0;
        std::int64_t at = -1;
        for (std::int64_t x = lo; x <= hi; ++x) {
            const std::int64_t c = m_sums[std::size_t(x - lo)];
            if (c <= 0) continue;
            const double square = double(c) * double(c), energy = double(m_energy[std::size_t(x - lo)]);
            if (!(square * bestEnergy > bestSquare * energy)) continue;
            if (clear && Touches(std::min(x, m_q), std::max(x, m_q) + kSpliceFade)) continue;
            bestSquare = square;
            bestEnergy = energy;
            at = x;
        }
        return at;
    }

    // Marks the blocks near an onset for the frames [from, to).
    void Onsets(std::int64_t from, std::int64_t to)
    {
        const std::int64_t B = kSpliceBlock;
        // Blocks by floor division, the first one's history included.
        m_block0 = Floor(from, B) - kOnsetAfter;
        const std::int64_t last = Floor(to - 1, B) + kOnsetBefore;
        const std::int64_t first = m_block0 - kOnsetHistory;
        const std::size_t count = std::size_t(last - first + 1);
        m_blockEnergy.assign(count, 0);
        const int C = m_channels;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int16_t* s = m_input.Frame((first + std::int64_t(i)) * B);
            std::int64_t e = 0;
            for (std::int64_t j = 0; j < B * C; ++j)
                e += std::int64_t(s[j]) * s[j];
            m_blockEnergy[i] = e;
        }
        // m_marked[i]: blocks m_block0 … m_block0 + i − 1 holding a mark, counted.
        const std::size_t marks = std::size_t(last - m_block0 + 1);
        std::vector<char> near(marks, 0);
        const std::int64_t floor = kOnsetFloor * kOnsetFloor * B * C;
        for (std::size_t b = kOnsetHistory; b < count; ++b) {
            const std::int64_t e = m_blockEnergy[b];
            if (e < floor) continue;
            std::int64_t before = 0;
            for (int k = 1; k <= kOnsetHistory; ++k)
                before = std::max(before, m_blockEnergy[b - std::size_t(k)]);
            if (e < kOnsetRise * before) continue;
            const std::int64_t block = first + std::int64_t(b);
            for (std::int64_t m = block - kOnsetBefore; m <= block + kOnsetAfter; ++m)
                if (m >= m_block0 && m <= last) near[std::size_t(m - m_block0)] = 1;
        }
        m_marked.assign(marks + 1, 0);
        for (std::size_t i = 0; i < marks; ++i)
            m_marked[i + 1] = m_marked[i] + near[i];
    }

    // Whether frames [from, to) meet a block near an onset.
    bool Touches(std::int64_t from, std::int64_t to) const
    {
        const std::int64_t a = Floor(from, kSpliceBlock) - m_block0;
        const std::int64_t b = Floor(to - 1, kSpliceBlock) - m_block0;
        return m_marked[std::size_t(b + 1)] - m_marked[std::size_t(a)] > 0;
    }

    static std::int64_t Floor(std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

    StretchLayout m_layout;
    bool m_open;
    StretchStatus m_status = StretchStatus::Done;
    double m_factor;
    int m_channels;
    CStretchKernel& m_kernel;
    CStretchSink& m_sink;
    CSpliceInput m_input;
    std::vector<float> m_weights;      // kSpliceFade × C
    std::vector<std::int16_t> m_out;   // one step's output frames
    std::vector<std::int16_t> m_next;  // the kSpliceFade frames the output would continue with, from q
    std::int64_t m_y = 0;              // output frames written, from layout.skip on
    std::int64_t m_q = 0;              // the input frame the output continues with
    std::int64_t m_steps = 0;
    std::vector<std::int16_t> m_window;   // one channel over the positions and a fade after
    std::vector<std::int16_t> m_pattern;  // one channel of the continuation
    std::vector<std::int64_t> m_channelSums;
    std::vector<std::int64_t> m_sums;    // by position from lo
    std::vector<std::int64_t> m_energy;  // of the kSpliceFade frames at each position
    std::vector<std::int64_t> m_blockEnergy;
    std::vector<int> m_marked;
    std::int64_t m_block0 = 0;
};

}  // namespace

StretchStatus StretchSplice(const StretchLayout& layout, float factor, int channels, StretchKernelKind kernelKind,
                            CStretchSource& source, CStretchSink& sink,
                            const std::function<bool(double done)>& onProgress)
{
    const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(kernelKind, 1, 1);
    if (!kernel) return StretchStatus::NoKernel;
    CSpliceRun run(layout, false, factor, channels, *kernel, source, sink);
    while (run.Step()) {
        if (onProgress && run.Steps() % 16 == 0 && !onProgress(run.Done())) return StretchStatus::Cancelled;
    }
    return run.Status();
}

StretchStatus StretchSpliceToEnd(float factor, int channels, StretchKernelKind kernelKind, CStretchSource& source,
                                 CStretchSink& sink, std::int64_t expectedFrames,
                                 const std::function<bool(double done)>& onProgress, StretchLayout& layout)
{
    const StretchStatus planned = PlanStretch(kStretchMaxInputSamples, factor, 0.0f, 1, layout);
    if (planned != StretchStatus::Done) return planned;
    const std::unique_ptr<CStretchKernel> kernel = MakeStretchKernel(kernelKind, 1, 1);
    if (!kernel) return StretchStatus::NoKernel;
    CSpliceRun run(layout, true, factor, channels, *kernel, source, sink);
    const double expected = double(std::max<std::int64_t>(expectedFrames, 1)) * double(factor);
    while (run.Step()) {
        if (onProgress && run.Steps() % 16 == 0 && !onProgress(std::min(0.99, double(run.Written()) / expected)))
            return StretchStatus::Cancelled;
    }
    layout = run.Layout();
    return run.Status();
}
