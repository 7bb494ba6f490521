// bench_long_sound DIR: two figures of long sound, on the real sound device (the test bed's
// PulseAudio through ALSA) and the real GStreamer decoder.
//
// 1. Memory: a 3-hour 44.1 kHz stereo raw PCM file (1.9 GB of a tone, written in DIR) is loaded as the
//    raw PCM path loads it (CWave::Load, a mapping of the file) and played as the window plays it
//    (CWaveOut): 10 s from its start, 10 s from its middle after a seek, and its last 10 s to the
//    end. The process's RSS is sampled every 100 ms; the figure is the peak over idle (the
//    player ready, nothing loaded), against the goal of 64 MB.
// 2. Time to first sound: SI on an hour of sound, the steps the window takes from the press: the
//    decoder opened at the point (an MP3) or the file read (a 16-bit WAV), the re-timing run on
//    its worker until its first 64 KiB are written, the result mapped and the player opened and
//    playing. The figure is from the press to the first chunk queued at the device, against the
//    goal of 1 s; the whole run's time is given beside it.

#include "shell/DecodedSource.h"

#include "wave/StretchFile.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "platform/media/sound_decoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long statusKb(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::string(name).size()));
    return -1;
}

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Plays `seconds` of the wave from `fromSample` on, sampling the RSS; the highest sample.
long playSampling(CWaveOut& player, std::int64_t fromSample, double seconds, bool toEnd)
{
    long peak = 0;
    if (!player.Play(fromSample, -1)) std::fprintf(stderr, "play: %s\n", player.GetErrorText().c_str());
    const auto until = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (toEnd ? player.IsPlaying() : Clock::now() < until) {
        peak = std::max(peak, statusKb("VmRSS:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::max(peak, statusKb("VmRSS:"));
}

int memory(const std::string& dir)
{
    constexpr std::uint64_t kRate = 44100, kChannels = 2, kSeconds = 3 * 3600;
    const std::string path = dir + "/three-hours.pcm";
    {
        // A real file of sound (not a sparse one), so that every page played is read from it: a
        // 440 Hz tone, a second of it written over and over.
        std::vector<std::int16_t> second(kRate * kChannels);
        for (std::size_t i = 0; i < second.size(); ++i)
            second[i] =
                std::int16_t(8000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * double(i / kChannels) / kRate));
        std::ofstream out(path, std::ios::binary);
        for (std::uint64_t s = 0; s < kSeconds; ++s)
            out.write(reinterpret_cast<const char*>(second.data()), std::streamsize(second.size() * 2));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }

    CWave wave;
    wave.m_rateKHz = 44;
    wave.m_rateHz = kRate;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = int(kChannels);
    wave.SetFormat(std::uint16_t(kChannels), kRate, 16);
    CWaveDevice device;
    if (!device.IsOutputFormat(wave)) {
        std::fprintf(stderr, "the device refuses 44.1 kHz stereo\n");
        return 1;
    }
    CWaveOut player;
    const long idle = statusKb("VmRSS:");
    const auto loadStart = Clock::now();
    wave.Load(path);
    const double loadMs = msSince(loadStart);
    player.SetWave(wave);
    player.SetDevice(device);
    if (!player.Open()) {
        std::fprintf(stderr, "open: %s\n", player.GetErrorText().c_str());
        return 1;
    }
    const std::int64_t samples = std::int64_t(wave.GetNumSamples());  // two-byte samples
    const long start = playSampling(player, 0, 10, false);
    const long middle = playSampling(player, samples / 2 / 2 * 2, 10, false);  // on a frame
    const std::int64_t lastTen = samples - std::int64_t(10 * kRate * kChannels);
    const long end = playSampling(player, lastTen, 0, true);
    player.Close();
    // The kernel's high-water mark lags the samples by a little; the larger of the two.
    const long peak = std::max({statusKb("VmHWM:"), start, middle, end});
    std::printf("3-hour 44.1 kHz stereo raw PCM file, %.2f GB, loaded in %.1f ms\n", double(wave.GetNumBytes()) / 1e9,
                loadMs);
    std::printf("  RSS idle %.1f MB; playing its start %.1f MB, its middle after a seek %.1f MB, its end %.1f MB\n",
                idle / 1024.0, start / 1024.0, middle / 1024.0, end / 1024.0);
    std::printf("  peak (VmHWM) %.1f MB: idle + %.1f MB (goal: idle + 64 MB)\n", peak / 1024.0, (peak - idle) / 1024.0);
    std::filesystem::remove(path);
    return peak - idle <= 64 * 1024 ? 0 : 2;
}

// One SI as the window runs it, from the press to the first chunk at the device.
int firstSound(const std::string& what, const std::string& medium, bool decoded)
{
    // The window has GStreamer loaded already (the medium is open in it): so has the benchmark,
    // the medium opened once and let go before the press.
    long loadedKb = 0;
    if (decoded) {
        const long bare = statusKb("VmRSS:");
        platform::media::openSoundDecoder(medium, 0);
        loadedKb = statusKb("VmRSS:") - bare;
    }
    const long before = statusKb("VmRSS:");
    const auto pressed = Clock::now();
    std::mutex mutex;
    std::condition_variable grown;
    std::string writing;
    std::uint64_t written = 0;
    bool finished = false;  // the worker is done
    StretchWrittenCallback onWritten = [&](const std::string& file, std::uint64_t bytes) {
        std::lock_guard lock(mutex);
        if (writing.empty()) writing = file;
        written = bytes;
        grown.notify_all();
    };
    const std::string output = medium + "x2.pcm";
    int channels = 2;
    std::uint32_t rate = 44100;
    std::thread worker;
    StretchFileResult result;
    double openMs = 0;
    if (decoded) {
        platform::media::DecoderOpening opening = platform::media::openSoundDecoder(medium, 0);
        if (opening.status != platform::media::DecodeOpen::ok) {
            std::fprintf(stderr, "%s: %s\n", medium.c_str(), opening.error.c_str());
            return 1;
        }
        openMs = msSince(pressed);
        channels = opening.decoder->format().channels;
        rate = std::uint32_t(opening.decoder->format().rateHz);
        std::shared_ptr<platform::media::SoundDecoder> decoder = std::move(opening.decoder);
        StretchOptions options;
        options.form = StretchForm::Splice;
        options.channels = channels;
        options.rateHz = int(rate);
        worker = std::thread([&, decoder, options] {
            CDecodedSource source(decoder, medium);
            result = StretchSourceToFile(source, output, 1.33f, 0, options, onWritten);
            std::lock_guard guard(mutex);
            finished = true;
        });
    } else {
        const std::optional<StretchWaveFormat> header = ReadStretchWaveHeader(medium);
        StretchFileJob job;
        job.input = medium;
        job.output = output;
        job.offset = header->dataOffset;
        job.bytes = header->dataBytes;
        job.factor = 1.33f;
        job.lengthSec = int(header->dataBytes / (header->channels * 2u) / header->samplesPerSec);
        job.options.form = StretchForm::Splice;
        job.options.channels = header->channels;
        job.options.rateHz = int(header->samplesPerSec);
        job.onWritten = onWritten;
        channels = header->channels;
        rate = header->samplesPerSec;
        worker = std::thread([&, job] {
            result = StretchFile(job);
            std::lock_guard guard(mutex);
            finished = true;
        });
    }
    std::unique_lock lock(mutex);
    grown.wait(lock, [&] { return written >= kStretchWrittenStep; });
    const double writtenMs = msSince(pressed);
    auto mapping = std::make_shared<const platform::mm::FileMapping>(writing, std::uint64_t(64) << 30);
    lock.unlock();
    CWave wave;
    wave.m_rateHz = rate;
    wave.m_rateKHz = int(rate / 1000);
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = channels;
    wave.Load(mapping);
    CWaveDevice device;
    CWaveOut player;
    player.SetWave(wave);
    player.SetDevice(device);
    const bool playing = player.Open() && player.Play(-1, -1);
    const double soundMs = msSince(pressed);
    // The memory while the rest is decoded and written and the start plays, the player following
    // the writer as the window does.
    long peakKb = 0;
    for (;;) {
        peakKb = std::max(peakKb, statusKb("VmRSS:"));
        {
            std::lock_guard guard(mutex);
            if (finished) break;
        }
        wave.Refresh();
        player.Follow();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    worker.join();
    const double allMs = msSince(pressed);
    player.Close();
    std::printf(
        "SI on %s: %s%.0f ms to the first 64 KiB written, %.0f ms to the first sound queued%s; "
        "the whole re-timing %.1f s; RSS at most %.1f MB, %.1f MB before the press%s\n",
        what.c_str(), decoded ? ("decoder open " + std::to_string(int(openMs + 0.5)) + " ms, ").c_str() : "", writtenMs,
        soundMs, playing ? "" : " (the player failed)", allMs / 1000.0, peakKb / 1024.0, before / 1024.0,
        loadedKb > 0 ? (" (of which GStreamer's first use took " + std::to_string(loadedKb / 1024) + " MB)").c_str()
                     : "");
    std::filesystem::remove(output);
    return playing && soundMs < 1000.0 && result.error.empty() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: bench_long_sound DIR (the fixtures are there, the 3-hour file is written there)\n");
        return 64;
    }
    const std::string dir = argv[1];
    int status = memory(dir);
    for (const auto& [what, file, decoded] :
         {std::tuple<std::string, std::string, bool>{"an hour of 44.1 kHz stereo MP3", dir + "/hour.mp3", true},
          std::tuple<std::string, std::string, bool>{"an hour of 44.1 kHz stereo 16-bit WAV", dir + "/hour.wav",
                                                     false}})
        status = std::max(status, firstSound(what, file, decoded));
    return status;
}
