// Fuzzes the splicing speed change with any samples, rates, channel counts, factors and piece
// sizes: the live engine fed, drained, re-timed and reset in any order, and the whole-file form
// over the same sound. Whatever comes in:
// - every kernel this processor runs gives the same bits;
// - the engine never gives more output than the input it holds stands for, and once finished it
//   gives exactly y₀ + (N − t₀) × factor frames, truncated, (y₀, t₀) where the factor last
//   changed; at a steady factor the samples are those of the same input put in one piece, and
//   at 1 they are the input;
// - the whole-file form writes exactly its layout's count, the live engine's own samples.
// The engine's work is bounded by the input's length, scaled by the rate and the factor, so
// that an input takes milliseconds at any rate.

#include "wave/SpliceEngine.h"
#include "wave/SpliceTunables.h"
#include "wave/Stretch.h"
#include "wave/StretchKernel.h"
#include "wave/StretchMemory.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Names the failed check's line: the same trap for every invariant otherwise.
void check(bool ok, int line = __builtin_LINE())
{
    if (ok) return;
    std::fprintf(stderr, "fuzz_splice_engine: the check at line %d failed\n", line);
    __builtin_trap();
}

// The sound: a tone of the input's period and level, with its own samples added; the same frame
// for the same index whichever piece it comes in.
struct Sound {
    int channels = 1;
    std::vector<std::int16_t> noise;
    std::vector<int> tone;  // one period

    void Tone(int period, int level)
    {
        tone.resize(std::size_t(period));
        for (int i = 0; i < period; ++i)
            tone[std::size_t(i)] = int(std::lround(level * std::sin(6.283185307179586 * i / period)));
    }
    std::int16_t At(std::int64_t frame, int channel) const
    {
        const std::int64_t k = frame * channels + channel;
        const int extra = noise.empty() ? 0 : noise[std::size_t(k % std::int64_t(noise.size()))];
        return std::int16_t(std::clamp(tone[std::size_t(frame % std::int64_t(tone.size()))] + extra, -32768, 32767));
    }
    // `samples` samples from sample `from` on (frame from / channels).
    void Samples(std::int64_t from, std::int64_t samples, std::vector<std::int16_t>& to) const
    {
        to.resize(std::size_t(samples));
        for (std::int64_t i = 0; i < samples; ++i)
            to[std::size_t(i)] = At((from + i) / channels, int((from + i) % channels));
    }
};

enum class OpKind { Put, Take, SetFactor, Reset, Finish };
struct Op {
    OpKind kind = OpKind::Put;
    std::int64_t samples = 0;  // Put, Take
    double factor = 1.0;       // SetFactor
};

double FuzzedFactor(FuzzedDataProvider& fdp)
{
    switch (fdp.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return 1.0;
    case 1: return 0.8;
    case 2: return 1.33;
    case 3: return 0.5;
    case 4: return 2.0;
    case 5: return std::nan("");
    case 6: return fdp.ConsumeFloatingPointInRange<double>(-1.0, 20.0);
    default: return fdp.ConsumeFloatingPointInRange<double>(kSpliceMinFactor, kSpliceMaxFactor);
    }
}

int FuzzedRate(FuzzedDataProvider& fdp)
{
    constexpr int kCommon[] = {44100, 48000, 22050, 8000, 96000, 11025, 16000, 192000};
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
    case 1: return kCommon[fdp.ConsumeIntegralInRange<int>(0, 7)];
    case 2: return fdp.ConsumeIntegralInRange<int>(1, 50000);
    default: return fdp.ConsumeIntegralInRange<int>(1, kStretchMaxRate);
    }
}

// The most input frames for one input: up to kSteps steps of output at the largest factor, fewer
// where one splice's search (its positions × its span, once more per channel where the channels
// are compared apart) grows with the rate's square.
std::int64_t MostFrames(const SpliceFrames& f, int channels, double factor)
{
    constexpr double kSteps = 16, kSearch = 4e6;
    const double search = double(2 * f.reach + 1) * double(f.fade) * (channels == 1 ? 1.0 : double(channels + 1));
    const double steps = std::min(kSteps, kSearch / search);
    return std::max<std::int64_t>(4, std::int64_t(steps * f.step / factor));
}

// The engine's timing as its header defines it: t(y) = t₀ + (y − y₀) / factor, truncated.
struct Timing {
    double factor = 1.0;
    double pending = 0.0;
    std::int64_t y0 = 0, t0 = 0;
    std::int64_t At(std::int64_t y) const { return t0 + std::int64_t(double(y - y0) / factor); }
    void Take(std::int64_t y)
    {
        if (pending == 0.0) return;
        t0 = At(y);
        y0 = y;
        factor = pending;
        pending = 0.0;
    }
};

// Runs the ops on one engine of `kind`, checking it as it goes; returns every sample taken.
// `onePiece`: each sound of one factor again in one piece, to the same samples.
std::vector<std::int16_t> RunLive(const Sound& sound, int rate, StretchKernelKind kind, const std::vector<Op>& ops,
                                  bool onePiece)
{
    const int C = sound.channels;
    CSpliceEngine engine(C, rate, kind);
    std::vector<std::int16_t> out, piece, input;
    Timing timing;
    std::int64_t carry = 0;  // samples of a frame put in part
    std::int64_t put = 0;    // whole frames put since the start (N)
    std::int64_t taken = 0;  // frames taken since the start
    std::int64_t next = 0;   // the sound's next frame index, never reset: a new sound each time
    bool steady = true;      // one factor throughout since the start
    bool compared = false;   // with the same input in one piece, once a sound
    bool finished = false;

    auto takeAll = [&](std::size_t room) {
        std::vector<std::int16_t> to(room);
        const std::size_t n = engine.Take(to);
        check(n <= room && n % std::size_t(C) == 0);
        out.insert(out.end(), to.begin(), to.begin() + std::ptrdiff_t(n));
        taken += std::int64_t(n) / C;
        return n;
    };
    auto checkMade = [&] {
        check(engine.FramesMade() == taken + std::int64_t(engine.ReadyFrames()));
        check(engine.Finished() == finished);
        if (!finished) {
            // Before the end is known the output stands for input that is in.
            check(timing.pending != 0.0 ||
                  engine.FramesMade() <= timing.y0 + std::int64_t(double(put - timing.t0) * timing.factor) + 1);
        }
    };
    auto checkEnd = [&] {
        // Everything owed is ready: the length the timing gives, truncated.
        const std::int64_t owed = std::int64_t(double(std::max<std::int64_t>(0, put - timing.t0)) * timing.factor);
        while (takeAll(std::size_t(engine.ReadyFrames() + 1) * std::size_t(C)) > 0) {}
        check(engine.ReadyFrames() == 0);
        check(taken == timing.y0 + owed);
        if (!steady) return;
        const auto made = out.end() - std::ptrdiff_t(taken * C);
        // At factor 1 the output is the input.
        if (timing.factor == 1.0) {
            check(taken == put);
            check(std::equal(input.begin(), input.end(), made));
        }
        // The samples do not depend on how the input was cut into pieces, nor how the output was taken.
        if (onePiece && !compared) {
            compared = true;
            CSpliceEngine whole(C, rate, kind);
            whole.SetFactor(timing.factor);
            whole.Put(input);
            whole.Finish();
            std::vector<std::int16_t> again(whole.ReadyFrames() * std::size_t(C));
            check(whole.Take(again) == again.size());
            check(std::equal(again.begin(), again.end(), made, out.end()));
        }
    };
    auto reset = [&] {
        if (timing.pending != 0.0) timing.factor = timing.pending;
        timing = Timing{timing.factor};
        carry = put = taken = 0;
        finished = false;
        steady = true;
        compared = false;
        input.clear();
    };

    for (const Op& op : ops) {
        switch (op.kind) {
        case OpKind::Put: {
            sound.Samples(next * C + carry, op.samples, piece);
            const std::int64_t before = engine.FramesMade();
            engine.Put(piece);
            if (finished) {
                check(engine.FramesMade() == before);
                break;
            }
            // A pending factor is taken at the first decision the piece lets the engine try:
            // once it completes a frame.
            const std::int64_t frames = (carry + op.samples) / C;
            if (frames > 0) timing.Take(before);
            carry = (carry + op.samples) % C;
            put += frames;
            next += frames;
            if (steady) input.insert(input.end(), piece.begin(), piece.begin() + std::ptrdiff_t(piece.size()));
            break;
        }
        case OpKind::Take: takeAll(std::size_t(op.samples)); break;
        case OpKind::SetFactor: {
            // Not a number is ignored; any other factor replaces one not yet taken.
            if (!std::isnan(op.factor)) {
                const double held = std::clamp(op.factor, kSpliceMinFactor, kSpliceMaxFactor);
                timing.pending = held == timing.factor ? 0.0 : held;
            }
            const std::int64_t before = engine.FramesMade();
            engine.SetFactor(op.factor);
            check(engine.Factor() == (timing.pending != 0.0 ? timing.pending : timing.factor));
            if (timing.pending != 0.0) steady = false;
            if (finished) {
                timing.Take(before);
                checkEnd();
            }
            break;
        }
        case OpKind::Reset:
            engine.Reset();
            reset();
            check(engine.FramesMade() == 0 && engine.ReadyFrames() == 0 && engine.LatencyFrames() == 0);
            break;
        case OpKind::Finish:
            if (finished) {
                engine.Finish();
                break;
            }
            // A piece of a frame at the end is left out.
            if (steady) input.resize(std::size_t(put) * std::size_t(C));
            timing.Take(engine.FramesMade());
            engine.Finish();
            finished = true;
            checkEnd();
            break;
        }
        checkMade();
        check(engine.LatencyFrames() >= 0);
    }
    if (!finished) {
        if (steady) input.resize(std::size_t(put) * std::size_t(C));
        timing.Take(engine.FramesMade());
        engine.Finish();
        finished = true;
        checkEnd();
    }
    return out;
}

// The whole-file form with `kind` over `input` (from frame 0 of the sound): exactly its layout's
// count, or nothing.
StretchStreamResult RunWhole(const std::vector<std::int16_t>& input, const StretchOptions& options, float factor,
                             float stretchStart, int lengthSec, std::vector<std::int16_t>& out)
{
    CStretchSpanSource source(input);
    CStretchVectorSink sink;
    const StretchStreamResult r =
        StretchStream(std::int64_t(input.size()), factor, stretchStart, lengthSec, source, sink, options);
    if (r.status != StretchStatus::Done)
        check(sink.samples.empty());
    else
        check(std::int64_t(sink.samples.size()) == r.layout.count * options.channels);
    out = std::move(sink.samples);
    return r;
}

// From the start of the sound, the whole-file form gives the live engine's samples (silence past
// what the engine owes), and the same from a source of unknown length.
void CheckWholeFromStart(const std::vector<std::int16_t>& input, const StretchOptions& options, float factor,
                         const std::vector<std::int16_t>& whole)
{
    CSpliceEngine engine(options.channels, options.rateHz);
    engine.SetFactor(double(factor));
    engine.Put(input);
    engine.Finish();
    std::vector<std::int16_t> live(engine.ReadyFrames() * std::size_t(options.channels));
    check(engine.Take(live) == live.size());
    const std::size_t common = std::min(live.size(), whole.size());
    check(std::equal(live.begin(), live.begin() + std::ptrdiff_t(common), whole.begin()));
    check(std::all_of(whole.begin() + std::ptrdiff_t(common), whole.end(), [](std::int16_t v) { return v == 0; }));

    CStretchSpanSource source(input);
    CStretchVectorSink toEnd;
    const StretchStreamResult e = StretchStreamToEnd(factor, source, toEnd, 0, options);
    check(e.status == StretchStatus::Done);
    check(toEnd.samples == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider fdp(data, size);
    Sound sound;
    sound.channels = fdp.ConsumeIntegralInRange<int>(1, kStretchMaxChannels);
    const int rate = FuzzedRate(fdp);
    const bool whole = fdp.ConsumeBool();
    sound.Tone(fdp.ConsumeIntegralInRange<int>(1, 4000), fdp.ConsumeIntegralInRange<int>(0, 40000));
    const SpliceFrames f = SpliceFramesAt(rate);
    const int C = sound.channels;

    std::vector<StretchKernelKind> kinds;
    for (StretchKernelKind kind : {StretchKernelKind::Reference, StretchKernelKind::Portable, StretchKernelKind::Avx2,
                                   StretchKernelKind::Avx512})
        if (StretchKernelAvailable(kind)) kinds.push_back(kind);

    if (whole) {
        const float factor = float(FuzzedFactor(fdp));
        const float stretchStart = fdp.ConsumeBool() ? 0.0f : fdp.ConsumeFloatingPointInRange<float>(-1.0f, 3.0f);
        const int lengthSec = fdp.ConsumeIntegralInRange<int>(-1, 3);
        const double most = std::isfinite(factor) ? std::clamp(double(factor), kSpliceMinFactor, kSpliceMaxFactor) : 1;
        const std::int64_t frames = fdp.ConsumeIntegralInRange<std::int64_t>(0, MostFrames(f, C, most));
        const std::vector<std::uint8_t> bytes = fdp.ConsumeRemainingBytes<std::uint8_t>();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            sound.noise.push_back(std::int16_t(bytes[i] | (bytes[i + 1] << 8)));
        std::vector<std::int16_t> input;
        sound.Samples(0, frames * C, input);
        StretchOptions options;
        options.form = StretchForm::Splice;
        options.channels = C;
        options.rateHz = rate;
        std::vector<std::int16_t> first, out;
        StretchStreamResult r;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            options.kernel = kinds[k];
            r = RunWhole(input, options, factor, stretchStart, lengthSec, k == 0 ? first : out);
            if (k > 0) check(out == first);
        }
        options.kernel = StretchKernelKind::Fast;
        if (r.status == StretchStatus::Done && r.layout.startFraction == 0.0)
            CheckWholeFromStart(input, options, factor, first);
        return 0;
    }

    // The ops, then the sound's own samples from what is left.
    std::vector<Op> ops;
    double most = 1.0;
    std::int64_t samples = 0;
    const int count = fdp.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < count; ++i) {
        Op op;
        switch (fdp.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            op.kind = OpKind::Put;
            const int scale = fdp.ConsumeIntegralInRange<int>(0, 3);
            const std::int64_t step = std::int64_t(f.step) * C;
            op.samples = scale == 0   ? fdp.ConsumeIntegralInRange<std::int64_t>(0, 2 * C)
                         : scale == 1 ? fdp.ConsumeIntegralInRange<std::int64_t>(0, step)
                                      : fdp.ConsumeIntegralInRange<std::int64_t>(0, 8 * step + 3);
            samples += op.samples;
            break;
        }
        case 4:
        case 5:
            op.kind = OpKind::Take;
            op.samples = fdp.ConsumeIntegralInRange<std::int64_t>(0, std::int64_t(f.step) * C * 4);
            break;
        case 6:
        case 7:
            op.kind = OpKind::SetFactor;
            op.factor = FuzzedFactor(fdp);
            if (!std::isnan(op.factor))
                most = std::max(most, std::clamp(op.factor, kSpliceMinFactor, kSpliceMaxFactor));
            break;
        case 8: op.kind = OpKind::Reset; break;
        default: op.kind = OpKind::Finish; break;
        }
        ops.push_back(op);
    }
    // The work: the input put, each frame of it making up to `most` frames of output.
    if (samples > MostFrames(f, C, most) * C) return -1;
    const std::vector<std::uint8_t> bytes = fdp.ConsumeRemainingBytes<std::uint8_t>();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        sound.noise.push_back(std::int16_t(bytes[i] | (bytes[i + 1] << 8)));

    std::vector<std::int16_t> first;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        std::vector<std::int16_t> out = RunLive(sound, rate, kinds[k], ops, k == 0);
        if (k == 0)
            first = std::move(out);
        else
            check(out == first);
    }
    return 0;
}
