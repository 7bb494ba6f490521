#include "media_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/command.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace media_test {

// Runs a tool by argument vector; its failure fails the test.
std::string run(const std::vector<std::string>& argv)
{
    const testsupport::CommandResult r = testsupport::runCommand(argv);
    if (!r.ok()) {
        std::string line;
        for (const std::string& a : argv)
            line += a + " ";
        ADD_FAILURE() << "failed (" << r.status << "): " << line << "\n" << r.output;
    }
    return r.output;
}

MediaFiles::MediaFiles()
{
    char pattern[] = "/tmp/plyra-media-test.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) ADD_FAILURE() << "no temporary folder";
    m_dir = dir ? dir : "/tmp";
}

MediaFiles::~MediaFiles()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string MediaFiles::wav()
{
    const std::string p = path("tone.wav");
    if (!std::filesystem::exists(p))
        run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", p, "synth", "5", "sine", "1000", "vol", "0.3"});
    return p;
}

std::string MediaFiles::mp3()
{
    const std::string p = path("tone.mp3");
    if (!std::filesystem::exists(p)) run({"lame", "--quiet", wav(), p});
    return p;
}

std::string MediaFiles::avi()
{
    const std::string p = path("picture.avi");
    if (!std::filesystem::exists(p))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc=duration=5:size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=660:duration=5", "-c:v",
             "mpeg4", "-c:a", "libmp3lame", "-shortest", p});
    return p;
}

std::string MediaFiles::text()
{
    const std::string p = path("notes.txt");
    std::ofstream(p) << "These are not sounds.\nJust two lines of text.\n";
    return p;
}

std::int32_t ffprobeLengthMs(const std::string& path)
{
    const std::string out = run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    return static_cast<std::int32_t>(std::lround(std::atof(out.c_str()) * 1000.0));
}

std::int32_t decodedLengthMs(const std::string& path)
{
    const std::string pcm =
        run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    return static_cast<std::int32_t>(static_cast<long long>(pcm.size()) / 2 / 48);
}

void ensureApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "tests_platform_media";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void pumpFor(int ms)
{
    ensureApplication();
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > timeoutMs) return done();
        pumpFor(10);
    }
    return true;
}

bool soundServerSet()
{
    const char* server = std::getenv("PULSE_SERVER");
    return server && *server;
}

MonitorRecording::MonitorRecording(const std::string& rawPath) : m_path(rawPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char prog[] = "parec";
    char device[] = "--device=ci_sink.monitor";
    char rate[] = "--rate=48000";
    char channels[] = "--channels=1";
    char format[] = "--format=s16le";
    char latency[] = "--latency-msec=20";
    char* argv[] = {prog, device, rate, channels, format, latency, nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, prog, &actions, nullptr, argv, environ) == 0)
        m_pid = pid;
    else
        ADD_FAILURE() << "cannot start parec";
    posix_spawn_file_actions_destroy(&actions);
}

MonitorRecording::~MonitorRecording()
{
    finish();
}

bool MonitorRecording::waitUntilRunning(int timeoutMs)
{
    return pumpUntil(
        [this] {
            std::error_code ec;
            return std::filesystem::file_size(m_path, ec) > 0 && !ec;
        },
        timeoutMs);
}

std::size_t MonitorRecording::samplesSoFar() const
{
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(m_path, ec);
    return ec ? 0 : static_cast<std::size_t>(bytes / sizeof(std::int16_t));
}

std::vector<std::int16_t> MonitorRecording::finish()
{
    if (m_pid > 0) {
        kill(m_pid, SIGINT);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    std::vector<std::int16_t> samples;
    std::ifstream in(m_path, std::ios::binary);
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
        samples.push_back(s);
    return samples;
}

double loudestRms(const std::vector<std::int16_t>& samples, int windowMs)
{
    const std::size_t window = static_cast<std::size_t>(windowMs) * 48;
    const std::size_t hop = 50 * 48;
    double best = 0.0;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        best = std::max(best, std::sqrt(sum / double(window)));
    }
    return best;
}

std::int64_t firstSoundAt(const std::vector<std::int16_t>& samples, std::size_t from, double rms)
{
    const std::size_t window = 10 * 48;
    for (std::size_t start = from; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        if (std::sqrt(sum / double(window)) > rms) return static_cast<std::int64_t>(start);
    }
    return -1;
}

double toneFrequency(const std::vector<std::int16_t>& samples)
{
    // The loudest second, found by the RMS of each second.
    const std::size_t second = 48000;
    std::size_t bestStart = 0;
    double bestSum = -1.0;
    for (std::size_t start = 0; start + second <= samples.size(); start += 2400) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + second; ++i)
            sum += double(samples[i]) * samples[i];
        if (sum > bestSum) {
            bestSum = sum;
            bestStart = start;
        }
    }
    if (bestSum < 0.0) return 0.0;
    int crossings = 0;
    for (std::size_t i = bestStart + 1; i < bestStart + second; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
    return crossings;
}

}  // namespace media_test
