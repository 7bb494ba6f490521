// Re-timing 60 s of 44.1 kHz stereo sound read as one stream of 16-bit samples (5,292,000
// samples, the way the classic form reads a file) by 1.33 and by 0.8, with each kernel: the
// reference (all (2L − 1) × (3L − 1) products of the correlation, as stated), the portable one
// and the AVX2 one (frame products only, many shifts at once), all over whole buffers; then the
// stream the player and plyra-stretch run (the search that needs exact sums only where they
// decide), in the classic form; then the player's splicing form on stereo frames with each kernel. Reports input
// samples per second, each run's speed-up over its form's reference, and whether every run of the classic and the
// splicing form wrote its reference's bits.

#include "wave/Stretch.h"
#include "wave/StretchKernel.h"
#include "wave/StretchMemory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

constexpr int kSeconds = 60;
constexpr int kRate = 44100;

// Interleaved stereo: a chord with a slow tremolo on the left, a wandering tone with a little
// noise on the right.
Samples MakeInput()
{
    Samples s(std::size_t(kSeconds) * kRate * 2);
    std::uint32_t noise = 1;
    const double twoPi = 6.283185307179586;
    for (std::size_t frame = 0; frame < s.size() / 2; ++frame) {
        const double t = double(frame) / kRate;
        const double tremolo = 0.6 + 0.4 * std::sin(twoPi * 0.5 * t);
        const double left =
            tremolo * (std::sin(twoPi * 220.0 * t) + std::sin(twoPi * 277.2 * t) + std::sin(twoPi * 329.6 * t));
        noise = noise * 1664525u + 1013904223u;
        const double right = std::sin(twoPi * (440.0 * t + 30.0 * std::sin(twoPi * 0.2 * t))) +
                             double(int(noise >> 20) - 2048) / 20480.0;
        s[2 * frame] = std::int16_t(std::lround(8000.0 * left));
        s[2 * frame + 1] = std::int16_t(std::lround(14000.0 * right));
    }
    return s;
}

const Samples& Input()
{
    static const Samples input = MakeInput();
    return input;
}

// The kinds of run: a kernel over whole buffers, the classic stream (Fast kernel), or the splicing
// form with a kernel.
enum class Run {
    Reference,
    Portable,
    Avx2,
    StreamClassic,
    SpliceReference,
    SplicePortable,
    SpliceAvx2,
    SpliceAvx512,
};

bool Splices(Run run)
{
    return run == Run::SpliceReference || run == Run::SplicePortable || run == Run::SpliceAvx2 ||
           run == Run::SpliceAvx512;
}

const char* KindName(Run run)
{
    switch (run) {
    case Run::Reference: return "reference";
    case Run::Portable: return "portable";
    case Run::Avx2: return "avx2";
    case Run::StreamClassic: return "stream";
    case Run::SpliceReference: return "splice-reference";
    case Run::SplicePortable: return "splice-portable";
    case Run::SpliceAvx2: return "splice-avx2";
    case Run::SpliceAvx512: return "splice-avx512";
    }
    return "?";
}

std::map<std::pair<float, Run>, Samples>& Outputs()
{
    static std::map<std::pair<float, Run>, Samples> outputs;
    return outputs;
}

void Retime(benchmark::State& state, float factor, Run run)
{
    Samples out;
    bool done = true;
    for (auto _ : state) {
        if (run == Run::StreamClassic || Splices(run)) {
            StretchOptions options;
            if (Splices(run)) {
                options.form = StretchForm::Splice;
                options.channels = 2;
                options.kernel = run == Run::SpliceReference  ? StretchKernelKind::Reference
                                 : run == Run::SplicePortable ? StretchKernelKind::Portable
                                 : run == Run::SpliceAvx2     ? StretchKernelKind::Avx2
                                                              : StretchKernelKind::Avx512;
            }
            CStretchSpanSource source(Input());
            CStretchVectorSink sink;
            sink.samples.reserve(std::size_t(double(Input().size()) * double(factor)) + 16);
            done = StretchStream(std::int64_t(Input().size()), factor, 0.0f, kSeconds, source, sink, options).status ==
                   StretchStatus::Done;
            out = std::move(sink.samples);
        } else {
            StretchOptions options;
            options.kernel = run == Run::Reference  ? StretchKernelKind::Reference
                             : run == Run::Portable ? StretchKernelKind::Portable
                                                    : StretchKernelKind::Avx2;
            StretchResult result = StretchPcm16(Input(), factor, 0.0f, kSeconds, options);
            done = result.status == StretchStatus::Done;
            out = std::move(result.samples);
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (!done) {
        state.SkipWithError("the re-timing did not run");
        return;
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()) * double(Input().size()), benchmark::Counter::kIsRate);
    Outputs()[{factor, run}] = std::move(out);
}

// Keeps each run's time per iteration by its registered name, for the ratios printed at the end.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    CRatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const std::map<std::string, double>& Seconds() const { return m_seconds; }

private:
    std::map<std::string, double> m_seconds;
};

std::string Name(float factor, Run kind)
{
    char text[64];
    std::snprintf(text, sizeof text, "Retime/%.2f/%s", double(factor), KindName(kind));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    const float factors[] = {1.33f, 0.8f};
    std::vector<Run> kinds = {Run::Reference, Run::Portable};
    if (StretchKernelAvailable(StretchKernelKind::Avx2)) kinds.push_back(Run::Avx2);
    kinds.push_back(Run::StreamClassic);
    kinds.push_back(Run::SpliceReference);
    kinds.push_back(Run::SplicePortable);
    if (StretchKernelAvailable(StretchKernelKind::Avx2)) kinds.push_back(Run::SpliceAvx2);
    if (StretchKernelAvailable(StretchKernelKind::Avx512)) kinds.push_back(Run::SpliceAvx512);
    for (float factor : factors) {
        for (Run kind : kinds) {
            auto* b = benchmark::RegisterBenchmark(Name(factor, kind).c_str(), Retime, factor, kind);
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            // The reference takes seconds per run; one run says enough.
            if (kind == Run::Reference || kind == Run::SpliceReference)
                b->Iterations(1);
            else
                b->MinTime(2.0);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Input();
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%zu input samples (%d s of %d Hz stereo as one stream)\n", Input().size(), kSeconds, kRate);
    int status = 0;
    for (float factor : factors) {
        for (Run kind : kinds) {
            const auto run = reporter.Seconds().find(Name(factor, kind));
            if (run == reporter.Seconds().end()) continue;
            // Each form against its own reference kernel.
            const Run own = Splices(kind) ? Run::SpliceReference : Run::Reference;
            const auto reference = reporter.Seconds().find(Name(factor, own));
            const auto referenceOutput = Outputs().find({factor, own});
            std::printf("factor %.2f %-16s %8.3f s  %7.2f M samples/s", double(factor), KindName(kind), run->second,
                        double(Input().size()) / run->second / 1e6);
            if (reference != reporter.Seconds().end())
                std::printf("  %6.1f x the reference", reference->second / run->second);
            const auto output = Outputs().find({factor, kind});
            if (referenceOutput != Outputs().end() && output != Outputs().end()) {
                const bool same = output->second == referenceOutput->second;
                std::printf("  %s", same ? "same bits" : "DIFFERENT OUTPUT");
                status = same ? status : 1;
            }
            std::printf("\n");
        }
    }
    benchmark::Shutdown();
    return status;
}
