// Records the test bed's 440 Hz sine through the pipe (ALSA "default" into PulseAudio) for a
// number of seconds while one spinning process per core keeps every core busy, and records the
// same source with parecord at the same time as the reference. For both files it reports the
// length and whether the tone runs on without a gap or a jump:
// - per 1000-sample block (one device buffer) the 440 Hz phase is fitted; from block to block it
//   must advance by 2π·440·1000/22050, so the largest deviation shows any lost or doubled sound
//   (one lost sample is 7.2°);
// - the quietest block shows a gap of silence;
// - the largest step between neighbouring samples, against the largest step of a clean sine.
// Exit status 1 when the pipe's recording is not its length ± one buffer or has a gap or jump.

#include "sound/Pipe.h"

#include "platform/audio/buffer_sizes.h"
#include "platform/ui/recording_prompt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = 1000;  // samples per device buffer
constexpr double kToneHz = 440.0;

struct Figures {
    double seconds = 0;
    std::size_t blocks = 0;
    double worstPhaseDeg = 0;  // largest deviation of the block-to-block phase advance
    std::size_t worstPhaseAt = 0;
    double quietestRms = 0;  // of the blocks, relative to the median block
    double largestStep = 0;  // largest |s[i+1] - s[i]| relative to a clean sine's
};

std::vector<std::int16_t> readSamples(const std::string& path, int* rate)
{
    CSoundFile f(path, nullptr);
    if (!f.IsReady()) return {};
    *rate = static_cast<int>(f.GetRate());
    std::vector<std::int16_t> s;
    std::vector<char> block(8192);
    for (;;) {
        CBuffer b(block.data(), static_cast<std::int32_t>(block.size()));
        if (!f.Read(&b)) break;
        for (int i = 0; i + 1 < b.m_length; i += 2)
            s.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(block[i]) | block[i + 1] << 8));
    }
    return s;
}

Figures analyse(const std::vector<std::int16_t>& s, int rate)
{
    Figures f;
    f.seconds = double(s.size()) / rate;
    f.blocks = s.size() / kBlock;
    const double w = 2.0 * std::numbers::pi * kToneHz / rate;
    std::vector<double> phase, rms;
    double peak = 0;
    for (std::size_t b = 0; b < f.blocks; ++b) {
        double i = 0, q = 0, e = 0;
        for (int n = 0; n < kBlock; ++n) {
            const double v = s[b * kBlock + n];
            i += v * std::cos(w * n);
            q += v * std::sin(w * n);
            e += v * v;
            peak = std::max(peak, std::abs(v));
        }
        phase.push_back(std::atan2(q, i));
        rms.push_back(std::sqrt(e / kBlock));
    }
    const double advance = w * kBlock;
    for (std::size_t b = 1; b < phase.size(); ++b) {
        // With the fit above the phase of a steady tone goes back by the advance per block.
        double d = phase[b] - phase[b - 1] + advance;
        d = std::remainder(d, 2.0 * std::numbers::pi);
        const double deg = std::abs(d) * 180.0 / std::numbers::pi;
        if (deg > f.worstPhaseDeg) {
            f.worstPhaseDeg = deg;
            f.worstPhaseAt = b;
        }
    }
    if (!rms.empty()) {
        std::vector<double> sorted = rms;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        f.quietestRms = *std::min_element(rms.begin(), rms.end()) / median;
    }
    double step = 0;
    for (std::size_t n = 1; n < s.size(); ++n)
        step = std::max(step, std::abs(double(s[n]) - s[n - 1]));
    const double cleanStep = peak * 2.0 * std::sin(w / 2.0);
    f.largestStep = cleanStep > 0 ? step / cleanStep : 0;
    return f;
}

void print(const char* name, const Figures& f)
{
    std::printf("%-9s %8.3f s  %6zu blocks  worst phase step %6.2f deg (block %zu)  quietest block %.3f of median  "
                "largest sample step %.2f x a clean sine's\n",
                name, f.seconds, f.blocks, f.worstPhaseDeg, f.worstPhaseAt, f.quietestRms, f.largestStep);
}

// Notes when the first buffer arrives: the capture began one buffer's time before that.
class BenchPipe : public CPipe {
public:
    BenchPipe() { m_recorder.m_callback = &BenchPipe::Write; }
    ~BenchPipe() override { Shutdown(); }
    bool recording() { return m_recorder.IsRecording(); }

    static void Write(CBuffer* buffer, void* owner)
    {
        auto* self = static_cast<BenchPipe*>(owner);
        if (!self->m_firstSeen.exchange(true)) self->m_first = std::chrono::steady_clock::now();
        RecordCallback(buffer, owner);
    }
    // Valid once a buffer was written and the recording has stopped.
    std::chrono::steady_clock::time_point firstBuffer() const { return m_first; }
    bool sawBuffer() const { return m_firstSeen.load(); }

private:
    std::atomic<bool> m_firstSeen{false};
    std::chrono::steady_clock::time_point m_first;
};

pid_t spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    if (std::getenv("PULSE_SERVER") == nullptr) {
        std::fprintf(stderr, "no PULSE_SERVER: run bench/sound/run.sh (it starts the test bed)\n");
        return 2;
    }
    char name[] = "/tmp/plyra-bench-record.XXXXXX";
    if (::mkdtemp(name) == nullptr) return 2;
    const fs::path dir = name;

    // One spinning process per core, before any thread of ours exists.
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<pid_t> spinners;
    for (long i = 0; i < cores; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            volatile unsigned long x = 0;
            for (;;)
                x = x + 1;
        }
        if (pid > 0) spinners.push_back(pid);
    }
    std::printf("%zu spinning processes on %ld cores; recording %d s\n", spinners.size(), cores, seconds);

    platform::ui::RecordingPrompt prompt;
    int status = 0;
    {
        BenchPipe pipe;
        pipe.m_pathPrefix = (dir / "bench").string();
        const fs::path reference = dir / "parecord.wav";
        const pid_t parecord = spawn(
            {"parecord", "--rate=22050", "--channels=1", "--format=s16le", "--file-format=wav", reference.string()});
        const auto begin = std::chrono::steady_clock::now();
        auto stopAt = begin;
        pipe.StartRecording();
        if (!pipe.recording()) {
            std::fprintf(stderr, "the recording did not start\n");
            status = 2;
        } else {
            std::this_thread::sleep_until(begin + std::chrono::seconds(seconds));
            stopAt = std::chrono::steady_clock::now();
            pipe.StopRecording();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double buffer = double(kBlock) / kRate;
        // From the first captured sample (one buffer before the first buffer arrived) to Stop.
        const double captured =
            pipe.sawBuffer() ? std::chrono::duration<double>(stopAt - pipe.firstBuffer()).count() + buffer : 0.0;
        if (parecord > 0) {
            ::kill(parecord, SIGINT);
            ::waitpid(parecord, nullptr, 0);
        }
        for (pid_t pid : spinners)
            ::kill(pid, SIGKILL);
        for (pid_t pid : spinners)
            ::waitpid(pid, nullptr, 0);
        spinners.clear();

        if (status == 0) {
            int rate = 0, refRate = 0;
            const auto ours = readSamples(pipe.RecordingPath(), &rate);
            const auto theirs = readSamples(reference.string(), &refRate);
            std::printf("wall time from Rec to the end of Stop %.3f s (Stop waits 0.5 s); the device delivered "
                        "sound for %.3f s of the %d s (from its first sample to Stop)\n",
                        wall, captured, seconds);
            const Figures o = analyse(ours, rate);
            print("pipe", o);
            if (!theirs.empty()) print("parecord", analyse(theirs, refRate));
            // The file holds every whole buffer the device delivered: the last, part-filled one is
            // dropped at Stop by design. The input delivers a period at a time, so the first buffer
            // may come up to a period after its first sample, not one buffer: the file may be that
            // much longer than the estimate.
            const double period = platform::audio::kCaptureRequest.periodUs / 1e6;
            const bool lengthOk = o.seconds <= captured + period + 0.005 && captured - o.seconds <= buffer + 0.005;
            // One lost or doubled sample moves the phase by 7.2 degrees.
            const bool continuous = o.worstPhaseDeg < 3.6 && o.quietestRms > 0.5 && o.largestStep < 1.5;
            std::printf("length %s (%.3f s in the file of %.3f s delivered, %d s asked; one buffer is %.3f s); "
                        "tone %s\n",
                        lengthOk ? "ok" : "OFF", o.seconds, captured, seconds, buffer,
                        continuous ? "continuous" : "BROKEN");
            if (rate != kRate || !lengthOk || !continuous) status = 1;
        }
        for (const std::string& t : prompt.texts())
            std::printf("message shown: %s\n", t.c_str());
    }
    fs::remove_all(dir);
    return status;
}
