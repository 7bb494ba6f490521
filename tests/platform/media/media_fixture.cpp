/*
 * Builds the media tests' input files with command-line tools and measures reference lengths from
 * the tools' output. One object owns one temporary folder; its makers return a path there, and all
 * but the text file run their tools only while the result is missing. Each tool goes through one
 * helper that records a test failure yet still returns, so a maker hands back its path even when
 * nothing was made. The event pump creates the Qt application itself if none exists.
 */
#include "media_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "tests/support/command.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    // mkdtemp writes the final name over the X's, so this must be a writable array.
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
    // Evaluating the wav() argument makes the source tone first if it is missing.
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

std::string MediaFiles::speechMp3()
{
    const std::string wav = path("speech.wav");
    const std::string p = path("speech.mp3");
    if (!std::filesystem::exists(p)) {
        run({"espeak-ng", "-w", wav, "One two three four five six."});
        run({"lame", "--quiet", "-b", "32", "--resample", "22.05", "-m", "m", wav, p});
    }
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
    // ffprobe prints seconds: "5.040" becomes 5040. Text without a number gives 0.
    return static_cast<std::int32_t>(std::lround(std::atof(out.c_str()) * 1000.0));
}

std::int32_t decodedLengthMs(const std::string& path)
{
    const std::string pcm =
        run({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f", "s16le", "-"});
    // Mono 16-bit samples take 2 bytes, 48 of them to a millisecond: 480000 bytes / 2 / 48 = 5000
    // ms.
    return static_cast<std::int32_t>(static_cast<long long>(pcm.size()) / 2 / 48);
}

void ensureApplication()
{
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tests_platform_media";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void pumpFor(int ms)
{
    ensureApplication();
    testsupport::pumpEventsFor(std::chrono::milliseconds(std::max(ms, 0)));
}

}  // namespace media_test
