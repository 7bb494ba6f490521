#pragma once
// Shared by the media tests: media files made at test time with sox, lame and ffmpeg, the
// reference lengths the ffmpeg tools give for them, and an event loop to pump while waiting for
// bus messages. What the sink plays is heard through tests/support's SinkMonitor.

#include "tests/support/eventually_pumping.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media_test {

// Runs a shell command line; its standard output, or a failed assertion when it exits non-zero.
std::string run(const std::vector<std::string>& argv);

// Files in a private temporary folder, each made on first use and removed with the folder.
class MediaFiles {
public:
    MediaFiles();
    ~MediaFiles();
    MediaFiles(const MediaFiles&) = delete;
    MediaFiles& operator=(const MediaFiles&) = delete;

    std::string wav();        // 5 s, 1 kHz sine at 0.3 of full scale, 48 kHz stereo 16-bit
    std::string mp3();        // the same sound as MP3
    std::string avi();        // 5 s of a moving test picture (mpeg4) with a 660 Hz sine (MP3)
    std::string speechMp3();  // about 2.5 s of speech (espeak-ng), 22.05 kHz mono 32 kbit/s MP3 (lame)
    std::string text();       // a text file
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
};

// Length in ms as ffprobe reports it for the container.
std::int32_t ffprobeLengthMs(const std::string& path);
// Length in ms of the sound ffmpeg decodes (the encoder's padding left out), at 48 kHz.
std::int32_t decodedLengthMs(const std::string& path);

// Makes sure a QCoreApplication exists; runs its event loop (and with it GLib's default main
// context) for `ms`. A test waiting for a state waits with eventuallyPumping, once the
// application exists.
void ensureApplication();
void pumpFor(int ms);
using testsupport::eventuallyPumping;

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;
inline std::int64_t msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace media_test
