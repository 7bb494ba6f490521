// What raw PCM play-back and a recording cost, against aplay and arecord in the same run, all
// through ALSA's "default" into the test bed's PulseAudio:
// - play-back: a 60 s raw file of 48 kHz stereo 16-bit, played the way the main window plays a
//   raw file (CWave::Load, CWaveOut::SetWave, Open, Play), against `aplay -t raw` on the file;
// - recording: the pipe's recording (22050 Hz mono 16-bit into a RIFF file), against
//   `arecord` in the same format.
// Each side runs as a child process of its own. Measured over 20 s (from 3 s after the start):
// the CPU of the process (user + system, all threads, from /proc) and of the sound server, and
// the process's peak RSS; for our play-back also its RSS before it loads the file (idle). The
// four sides take turns for three rounds (another count as the first argument); each figure
// shown is the median of its rounds, and the goals are judged round by round (see paired).
// Goals: our CPU at most 2 x the reference's, the server's no more than with the reference,
// and our play-back's peak RSS at most idle + 1.1 x the file's size.

#include "sound/Pipe.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "platform/ui/recording_prompt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kFileSeconds = 60;
constexpr int kSettleSeconds = 3;
constexpr int kMeasureSeconds = 20;
constexpr int kDefaultRounds = 3;

// CPU seconds of a process so far, all threads: the scheduler's own sum of each thread's run
// time (/proc/PID/task/TID/sched, to the microsecond) where the kernel shows it, else the clock
// ticks of /proc/PID/stat (10 ms steps, 0.05 % over the measured time). Only the threads alive
// at the moment are counted: a playing player's and a server's threads live through the window.
double cpuSeconds(pid_t pid)
{
    double ms = 0;
    bool exact = false;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "sched");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("se.sum_exec_runtime", 0) == 0) {
                ms += std::atof(line.c_str() + line.find(':') + 1);
                exact = true;
            }
    }
    if (exact) return ms / 1000.0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Wake-ups of a process so far: the voluntary context switches of all its threads.
unsigned long long wakeUps(pid_t pid)
{
    unsigned long long sum = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stoull(line.substr(24));
    }
    return sum;
}

// A line "Name:   N kB" of /proc/PID/status (the caller's own by default), in kB.
long statusKb(const char* name, const std::string& pid = "self")
{
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
    return 0;
}

pid_t spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Blocks SIGTERM and SIGINT before any thread exists, so that the child can wait for them.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

// Child: plays the raw file as the main window does until it ends or is told to stop.
int playChild(const std::string& file, const std::string& idleFile)
{
    const sigset_t stop = stopSignals();
    CWave wave;
    wave.m_rateKHz = 48;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 2;
    wave.SetFormat(2, 48000, 16);
    CWaveDevice device;
    CWaveOut player;
    // Idle: ready to play (the sound libraries loaded by the format query), nothing loaded.
    if (!device.IsOutputFormat(wave)) return 3;
    std::ofstream(idleFile) << statusKb("VmRSS:") << "\n";
    wave.Load(file);
    player.SetWave(wave);
    player.SetDevice(device);
    if (!player.Open() || !player.Play(-1, -1)) return 3;
    int signal = 0;
    sigwait(&stop, &signal);
    player.Close();
    return 0;
}

// Child: records through the pipe until told to stop.
int recordChild(const std::string& prefix)
{
    const sigset_t stop = stopSignals();
    platform::ui::RecordingPrompt prompt;
    CPipe pipe;
    pipe.m_pathPrefix = prefix;
    pipe.StartRecording();
    int signal = 0;
    sigwait(&stop, &signal);
    pipe.StopRecording();
    pipe.Shutdown();
    return prompt.texts().empty() ? 0 : 3;
}

struct Figures {
    double cpuPercent = 0;
    double serverPercent = 0;
    double peakMb = 0;
    double wakeUpsPerSecond = 0;
    bool ok = false;
};

// Runs `args`, measures it and the server, then ends it with `stopSignal`.
Figures measure(const std::vector<std::string>& args, pid_t server, int stopSignal)
{
    Figures f;
    const pid_t pid = spawn(args);
    if (pid <= 0) return f;
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    const double cpu0 = cpuSeconds(pid), server0 = cpuSeconds(server);
    const unsigned long long wake0 = wakeUps(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const double cpu1 = cpuSeconds(pid), server1 = cpuSeconds(server);
    const unsigned long long wake1 = wakeUps(pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The child's own peak: wait4's ru_maxrss would count the spawning parent's pages too.
    const long peakKb = statusKb("VmHWM:", std::to_string(pid));
    int status = 0;
    const bool ranThrough = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, stopSignal);
    ::waitpid(pid, &status, 0);
    f.cpuPercent = 100.0 * (cpu1 - cpu0) / wall;
    f.serverPercent = 100.0 * (server1 - server0) / wall;
    f.peakMb = double(peakKb) / 1024.0;
    f.wakeUpsPerSecond = double(wake1 - wake0) / wall;
    f.ok = ranThrough;
    return f;
}

// The median of each figure over the rounds; ok only if every round ran through.
Figures median(std::vector<Figures> rounds)
{
    const auto mid = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : rounds)
            v.push_back(f.*field);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    Figures m;
    m.cpuPercent = mid(&Figures::cpuPercent);
    m.serverPercent = mid(&Figures::serverPercent);
    m.peakMb = mid(&Figures::peakMb);
    m.wakeUpsPerSecond = mid(&Figures::wakeUpsPerSecond);
    m.ok = !rounds.empty() && std::all_of(rounds.begin(), rounds.end(), [](const Figures& f) { return f.ok; });
    return m;
}

// Ours against the reference, round by round: the CPU ratio and the server's extra load of each
// round, as their medians. A round's two sides run a minute apart, so the server's own load,
// which drifts more than that between rounds, mostly cancels out.
struct Paired {
    double cpuRatio = 0;
    double serverExtra = 0;                // percentage points of a core; at most 0 when ours costs no more
    double leastExtra = 0, mostExtra = 0;  // over the rounds
};

Paired paired(const std::vector<Figures>& ours, const std::vector<Figures>& reference)
{
    std::vector<double> ratios, extras;
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
        ratios.push_back(reference[i].cpuPercent > 0 ? ours[i].cpuPercent / reference[i].cpuPercent : 0);
        extras.push_back(ours[i].serverPercent - reference[i].serverPercent);
    }
    const auto mid = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const auto [least, most] = std::minmax_element(extras.begin(), extras.end());
    return {mid(ratios), mid(extras), extras.empty() ? 0 : *least, extras.empty() ? 0 : *most};
}

// The server's goal: met when the median round costs it no more; within the noise when some
// rounds do and some do not; missed when every round costs it more.
const char* serverVerdict(const Paired& p)
{
    return p.serverExtra <= 0 ? "met" : p.leastExtra <= 0 ? "within the noise" : "MISSED";
}

void print(const char* what, const Figures& f)
{
    std::printf("%-34s %6.3f %% CPU   server %6.3f %%   peak RSS %7.1f MB   %6.1f wake-ups/s%s\n", what, f.cpuPercent,
                f.serverPercent, f.peakMb, f.wakeUpsPerSecond, f.ok ? "" : "   (did not run through)");
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--play") return playChild(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "--record") return recordChild(argv[2]);
    const int rounds = argc == 2 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;

    const char* runtime = std::getenv("PULSE_RUNTIME_PATH");
    if (!std::getenv("PULSE_SERVER") || !runtime) {
        std::fprintf(stderr, "no test bed: run bench/sound/cost.sh (it starts the test bed's PulseAudio)\n");
        return 2;
    }
    pid_t server = 0;
    std::ifstream(fs::path(runtime) / "pid") >> server;
    if (server <= 0) {
        std::fprintf(stderr, "no PID of the sound server in %s\n", runtime);
        return 2;
    }
    char name[] = "/tmp/plyra-bench-cost.XXXXXX";
    if (::mkdtemp(name) == nullptr) return 2;
    const fs::path dir = name;
    const std::string self = fs::canonical("/proc/self/exe").string();

    // 60 s of 1 kHz at half of full scale, 48 kHz stereo 16-bit.
    const fs::path raw = dir / "tone.pcm";
    {
        std::vector<std::int16_t> s(std::size_t{kFileSeconds} * 48000 * 2);
        for (std::size_t i = 0; i < s.size() / 2; ++i)
            s[2 * i] = s[2 * i + 1] =
                static_cast<std::int16_t>(std::lround(16383 * std::sin(2 * std::numbers::pi * 1000 * i / 48000.0)));
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
    }
    const double fileMb = double(fs::file_size(raw)) / (1024.0 * 1024.0);
    std::printf("raw file %.1f MB (%d s of 48 kHz stereo 16-bit); each side: %d s settling, %d s measured; "
                "%d round(s), medians\n",
                fileMb, kFileSeconds, kSettleSeconds, kMeasureSeconds, rounds);

    const fs::path idleFile = dir / "idle";
    std::vector<Figures> ourRounds, aplayRounds, ourRecRounds, arecordRounds;
    std::vector<double> idleRounds;
    for (int round = 0; round < rounds; ++round) {
        ourRounds.push_back(measure({self, "--play", raw.string(), idleFile.string()}, server, SIGTERM));
        double idleKb = 0;
        std::ifstream(idleFile) >> idleKb;
        idleRounds.push_back(idleKb / 1024.0);
        aplayRounds.push_back(measure(
            {"aplay", "-q", "-t", "raw", "-f", "S16_LE", "-r", "48000", "-c", "2", raw.string()}, server, SIGTERM));
        ourRecRounds.push_back(measure({self, "--record", (dir / "ours").string()}, server, SIGTERM));
        arecordRounds.push_back(measure(
            {"arecord", "-q", "-t", "wav", "-f", "S16_LE", "-r", "22050", "-c", "1", (dir / "arecord.wav").string()},
            server, SIGINT));
        std::printf("round %d: play-back %.3f %% (server %.3f %%) against aplay %.3f %% (%.3f %%); recording %.3f %% "
                    "(%.3f %%) against arecord %.3f %% (%.3f %%)\n",
                    round + 1, ourRounds.back().cpuPercent, ourRounds.back().serverPercent,
                    aplayRounds.back().cpuPercent, aplayRounds.back().serverPercent, ourRecRounds.back().cpuPercent,
                    ourRecRounds.back().serverPercent, arecordRounds.back().cpuPercent,
                    arecordRounds.back().serverPercent);
        std::fflush(stdout);
    }
    const Figures ours = median(ourRounds), aplay = median(aplayRounds), ourRec = median(ourRecRounds),
                  arecord = median(arecordRounds);
    std::sort(idleRounds.begin(), idleRounds.end());
    const double idleMb = idleRounds[idleRounds.size() / 2];

    print("ours: raw PCM play-back", ours);
    print("aplay -t raw", aplay);
    print("ours: recording (22050 Hz mono)", ourRec);
    print("arecord (22050 Hz mono)", arecord);
    const double rssGoal = idleMb + 1.1 * fileMb;
    const Paired play = paired(ourRounds, aplayRounds), record = paired(ourRecRounds, arecordRounds);
    std::printf("play-back, round by round: CPU %.2f x aplay's (goal <= 2: %s); server %+.3f %% of a core against "
                "aplay, rounds %+.3f to %+.3f (goal <= 0: %s); peak RSS %.1f MB against idle %.1f + 1.1 x %.1f = "
                "%.1f MB (%s)\n",
                play.cpuRatio, verdict(play.cpuRatio <= 2), play.serverExtra, play.leastExtra, play.mostExtra,
                serverVerdict(play), ours.peakMb, idleMb, fileMb, rssGoal, verdict(ours.peakMb <= rssGoal));
    std::printf("recording, round by round: CPU %.2f x arecord's (goal <= 2: %s); server %+.3f %% of a core against "
                "arecord, rounds %+.3f to %+.3f (goal <= 0: %s)\n",
                record.cpuRatio, verdict(record.cpuRatio <= 2), record.serverExtra, record.leastExtra, record.mostExtra,
                serverVerdict(record));
    fs::remove_all(dir);
    return ours.ok && aplay.ok && ourRec.ok && arecord.ok ? 0 : 1;
}
