// CPU time of playing the sound of a 1080p AVI to its end through our media window (playbin with
// video switched off and the picture never decoded), against `gst-launch-1.0 playbin uri=...`
// with playbin's default flags (the picture decoded and given to a silent video sink when there
// is no display) on the same file, in the same run. Both play in real time to the test bed's
// PulseAudio. Process CPU (user + system, all threads) from getrusage; ours includes starting
// GStreamer, as the reference's does. Each side plays the file twice, alternating. The goal is
// judged on our first run (the one that starts GStreamer, as every reference run does) against the
// lower of the reference's runs; the ratio of our later run (GStreamer already started) is shown
// beside it.

#include "platform/media/media_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalRatio = 0.15;
constexpr int kRuns = 2;

double cpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double selfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuSeconds(u);
}

double wallSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

bool makeFixture(const std::string& path)
{
    // By argument vector: the path stays one argument whatever it holds.
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=duration=10:size=1920x1080:rate=25",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=frequency=660:duration=10",
                                     "-c:v",
                                     "mpeg4",
                                     "-q:v",
                                     "4",
                                     "-c:a",
                                     "libmp3lame",
                                     "-shortest",
                                     path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Our window, from create to close; false if it did not reach the end.
bool playThroughOurWindow(const std::string& path, double* cpu, double* wall)
{
    const double cpuBefore = selfCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    platform::media::registerClass();
    const platform::media::MediaHandle h = platform::media::create(nullptr, 0xC00A, path);
    const std::int32_t length = platform::media::getLength(h);
    platform::media::play(h);
    bool reachedEnd = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (platform::media::getPosition(h) == length || wallSince(start) > 30.0) {
            reachedEnd = platform::media::getPosition(h) == length;
            loop.quit();
        }
    });
    poll.start(100);
    loop.exec();
    platform::media::close(h);
    *cpu = selfCpuSeconds() - cpuBefore;
    *wall = wallSince(start);
    return length > 0 && reachedEnd;
}

// gst-launch as a child process; its CPU from wait4.
bool playThroughGstLaunch(const std::string& path, double* cpu, double* wall)
{
    const std::string uri = "uri=file://" + path;
    char prog[] = "gst-launch-1.0";
    char quiet[] = "-q";
    char element[] = "playbin";
    std::string uriArg = uri;
    char* argv[] = {prog, quiet, element, uriArg.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid) return false;
    *cpu = cpuSeconds(u);
    *wall = wallSince(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!std::getenv("PULSE_SERVER"))
        std::fprintf(stderr, "note: no PULSE_SERVER; run bench/media/run.sh for the test bed's PulseAudio\n");

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "plyra-media-bench";
    std::filesystem::create_directories(dir);
    const std::string avi = (dir / "testsrc-1080p.avi").string();
    std::printf("making %s (1920x1080 mpeg4 at 25 fps with MP3 sound, 10 s)\n", avi.c_str());
    if (!makeFixture(avi)) {
        std::fprintf(stderr, "ffmpeg could not make the fixture\n");
        return 1;
    }

    double oursFirst = 0, oursLater = 0, refBest = 1e9;
    bool ok = true;
    for (int run = 1; run <= kRuns && ok; ++run) {
        double oursCpu = 0, oursWall = 0, refCpu = 0, refWall = 0;
        if (!playThroughOurWindow(avi, &oursCpu, &oursWall)) {
            std::fprintf(stderr, "our media window did not play the file to its end\n");
            ok = false;
            break;
        }
        if (!playThroughGstLaunch(avi, &refCpu, &refWall)) {
            std::fprintf(stderr, "gst-launch-1.0 did not play the file to its end\n");
            ok = false;
            break;
        }
        std::printf("run %d: our media window (sound only)         %5.2f s CPU in %5.2f s\n", run, oursCpu, oursWall);
        std::printf("run %d: gst-launch-1.0 playbin (default flags) %5.2f s CPU in %5.2f s\n", run, refCpu, refWall);
        (run == 1 ? oursFirst : oursLater) = oursCpu;
        refBest = std::min(refBest, refCpu);
    }
    std::filesystem::remove_all(dir);
    if (!ok) return 1;

    const double ratio = oursFirst / refBest;
    std::printf("ours %.2f s (starting GStreamer), %.2f s (started); gst-launch %.2f s (lower run)\n", oursFirst,
                oursLater, refBest);
    std::printf("ratio %.3f (goal at most %.2f): %s; with GStreamer started: %.3f\n", ratio, kGoalRatio,
                ratio <= kGoalRatio ? "met" : "missed", oursLater / refBest);
    return 0;
}
