// How soon a change of tempo or pitch is heard: `bench_tempo_latency WORKDIR [ROUNDS]`, on the
// test bed's PulseAudio (PULSE_SERVER), what its sink's monitor hears.
//
// Tempo: a click train (a 1 ms click every 50 ms, 48 kHz) plays through our media window, and the
// rate goes 1.0 -> 2.0 -> 1.0 ... (then 0.25 <-> 4.0, the ends of the range). The monitor's
// position is read just before each call, so the call is a point on the timeline of what was
// heard; the change is heard at the first click from which the median of the next three spacings
// is the new one (within 25 %: the splicing form lets its timing drift by up to 10 ms).
// Pitch: a 1 kHz tone, the pitch going 0 -> +7 -> 0 semitones; the change is heard where the
// crossings of 5 ms pieces move to the new frequency. Each round also says how long the sound
// stopped around the change: on the click train the longest stretch without a click beyond the
// spacing (the splicing form lets a click drift by up to 34 ms, so this is not silence), on the
// tone the longest stretch below a tenth of its level, with tempo changes at the ends of the range
// too. The monitor's timeline comes in the null sink's blocks, so a change can show a few ms
// before the call.
//
// The figures include what parec adds to the monitor's timeline, and for the tempo the wait for the
// next click (up to one spacing at the new rate).
//
// Then the same on the raw PCM path: the same sounds as raw files played by the wave-out player
// through ALSA's default device, its tempo and pitch changed as the window's keys change them.

#include "platform/media/media_window.h"
#include "shell/MediaTempoEngine.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace media = platform::media;
using testsupport::SinkMonitor;

namespace {

constexpr int kRate = 48000;
constexpr double kClickEveryMs = 50.0;

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void writeWav(const std::string& path, const std::vector<std::int16_t>& s)
{
    std::ofstream f(path, std::ios::binary);
    const auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(s.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(s.data()), bytes);
}

std::vector<std::int16_t> clickTrain(double seconds)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate), 0);
    const auto every = static_cast<std::size_t>(kClickEveryMs * kRate / 1000);
    for (std::size_t at = 0; at + 48 < s.size(); at += every)
        for (std::size_t i = 0; i < 48; ++i)  // a 1 ms burst: a windowed 3 kHz sine
            s[at + i] = static_cast<std::int16_t>(20000 * std::sin(2 * M_PI * 3000 * i / kRate) *
                                                  std::sin(M_PI * (i + 0.5) / 48));
    return s;
}

std::vector<std::int16_t> tone(double seconds)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i) / kRate));
    return s;
}

// The clicks heard in `s`: where each rises above a third of the loudest sample, 5 ms apart at least.
std::vector<std::size_t> clicksIn(const testsupport::Samples& s)
{
    float top = 0;
    for (float v : s)
        top = std::max(top, std::abs(v));
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > top / 3 && (at.empty() || i - at.back() > kRate / 200)) at.push_back(i);
    return at;
}

struct Round {
    double heardMs = -1;  // from the call to the change heard
    double stillMs = 0;   // the longest stretch without sound around it
};

// The first click from which the median of the next three spacings is the new one.
Round tempoRound(const testsupport::Samples& s, std::size_t call, double newRate)
{
    const std::vector<std::size_t> clicks = clicksIn(s);
    const double spacing = kClickEveryMs / newRate * kRate / 1000;
    Round r;
    for (std::size_t k = 0; k + 3 < clicks.size(); ++k) {
        if (clicks[k] + 1 < call) continue;
        double d[3];
        for (std::size_t j = 0; j < 3; ++j)
            d[j] = static_cast<double>(clicks[k + j + 1] - clicks[k + j]);
        std::sort(d, d + 3);
        if (std::abs(d[1] - spacing) < 0.25 * spacing) {
            r.heardMs = SinkMonitor::millisOf(clicks[k] - call);
            break;
        }
    }
    // The longest stretch without a click around the change, beyond the longer of the spacings.
    const double longer = std::max(kClickEveryMs, kClickEveryMs / newRate);
    for (std::size_t k = 0; k + 1 < clicks.size(); ++k)
        if (clicks[k + 1] >= call && clicks[k] <= call + kRate / 2)
            r.stillMs = std::max(r.stillMs, SinkMonitor::millisOf(clicks[k + 1] - clicks[k]) - longer);
    return r;
}

// The first 5 ms piece from which three pieces in a row are within 2 % of `hz`.
Round pitchRound(const testsupport::Samples& s, std::size_t call, double hz)
{
    const std::size_t piece = kRate / 200;
    Round r;
    int run = 0;
    if (std::getenv("LATENCY_DEBUG"))
        for (std::size_t at = call - 4 * piece; at < call + 12 * piece; at += piece)
            std::printf("%+.0f ms: %.0f Hz\n", SinkMonitor::millisOf(at) - SinkMonitor::millisOf(call),
                        testsupport::pitchHz(testsupport::Samples(s.begin() + at, s.begin() + at + 2 * piece), kRate));
    for (std::size_t at = call; at + piece < s.size(); at += piece) {
        const testsupport::Samples p(s.begin() + at, s.begin() + at + 2 * piece);
        const double heard = testsupport::pitchHz(p, kRate);
        run = std::abs(heard - hz) < 0.02 * hz ? run + 1 : 0;
        if (run == 3) {
            r.heardMs = SinkMonitor::millisOf(at - 2 * piece - call);
            break;
        }
    }
    const double level = testsupport::rms(testsupport::Samples(s.begin(), s.begin() + std::min(call, s.size())));
    const std::size_t quiet = kRate / 1000;  // 1 ms windows
    double still = 0;
    for (std::size_t at = call; at + quiet < s.size() && at < call + kRate / 2; at += quiet) {
        const testsupport::Samples w(s.begin() + at, s.begin() + at + quiet);
        still = testsupport::rms(w) < level / 10 ? still + 1 : 0;
        r.stillMs = std::max(r.stillMs, still);
    }
    return r;
}

void writeRaw(const std::string& path, const std::vector<std::int16_t>& s)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void report(const char* what, const std::vector<Round>& rounds)
{
    std::vector<double> heard, still;
    int missed = 0;
    for (const Round& r : rounds) {
        if (r.heardMs < 0)
            ++missed;
        else
            heard.push_back(r.heardMs);
        still.push_back(r.stillMs);
    }
    std::printf("%-34s heard after median %5.1f ms, worst %5.1f ms; longest extra silence %5.1f ms%s\n", what,
                median(heard), heard.empty() ? -1 : *std::max_element(heard.begin(), heard.end()),
                *std::max_element(still.begin(), still.end()), missed ? " (some rounds not heard)" : "");
    for (const Round& r : rounds)
        std::printf("    %.1f / %.1f\n", r.heardMs, r.stillMs);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tempo_latency WORKDIR [ROUNDS]\n");
        return 2;
    }
    const std::string work = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 6;
    InstallMediaTempoEngine();
    media::registerClass();
    SinkMonitor monitor(work + "/monitor.raw", std::chrono::milliseconds(5000));

    const auto listen = [&](const std::string& path, auto change, auto measure) {
        const media::MediaHandle h = media::create(nullptr, 0xC00A, path);
        media::play(h);
        pump(800);
        std::vector<Round> out;
        for (int i = 0; i < rounds; ++i) {
            const std::size_t call = monitor.position();
            const double target = change(h, i);
            pump(1300);
            out.push_back(measure(monitor.samples(call - kRate / 10, monitor.position()), kRate / 10, target));
            pump(100);
        }
        media::close(h);
        return out;
    };
    const std::string clicks = work + "/clicks.wav";
    writeWav(clicks, clickTrain(60));
    report("tempo 1.0 <-> 2.0 (], [, Rate)", listen(
                                                 clicks,
                                                 [](media::MediaHandle h, int i) {
                                                     const double rate = i % 2 == 0 ? 2.0 : 1.0;
                                                     media::setRate(h, rate);
                                                     return rate;
                                                 },
                                                 tempoRound));
    report("tempo 0.25 <-> 4.0 (range ends)", listen(
                                                  clicks,
                                                  [](media::MediaHandle h, int i) {
                                                      const double rate =
                                                          i % 2 == 0 ? media::kMinRate : media::kMaxRate;
                                                      media::setRate(h, rate);
                                                      return rate;
                                                  },
                                                  tempoRound));
    const std::string tonePath = work + "/tone.wav";
    writeWav(tonePath, tone(40));
    report("pitch 0 <-> +7 (}, {), on a tone", listen(
                                                   tonePath,
                                                   [](media::MediaHandle h, int i) {
                                                       const int semitones = i % 2 == 0 ? 7 : 0;
                                                       media::setPitch(h, semitones);
                                                       return 1000 * std::exp2(semitones / 12.0);
                                                   },
                                                   pitchRound));
    // A tempo change keeps the tone's pitch: what these rounds tell is how long the sound stops.
    report("tempo 0.25 <-> 4.0, on a tone", listen(
                                                tonePath,
                                                [](media::MediaHandle h, int i) {
                                                    media::setRate(h, i % 2 == 0 ? media::kMinRate : media::kMaxRate);
                                                    return 1000.0;
                                                },
                                                pitchRound));

    // The raw PCM path: the wave-out player takes the window's settings (CWaveOut::SetLive).
    const auto listenRaw = [&](const std::vector<std::int16_t>& sound, auto change, auto measure) {
        const std::string path = work + "/sound.pcm";
        writeRaw(path, sound);
        CWave wave;
        wave.m_rateHz = kRate;
        wave.m_bitsPerSample = 16;
        wave.m_numChannels = 1;
        wave.Load(path);
        CWaveOut player;
        player.SetWave(wave);
        player.SetDevice(CWaveDevice());
        std::vector<Round> out;
        if (!player.Open()) {
            std::fprintf(stderr, "raw PCM: %s\n", player.GetErrorText().c_str());
            return out;
        }
        player.Play(-1, -1);
        pump(800);
        for (int i = 0; i < rounds; ++i) {
            const std::size_t call = monitor.position();
            WaveLiveSettings live;
            const double target = change(live, i);
            player.SetLive(live);
            pump(1300);
            out.push_back(measure(monitor.samples(call - kRate / 10, monitor.position()), kRate / 10, target));
            pump(100);
        }
        player.Close();
        return out;
    };
    report("raw PCM: tempo 1.0 <-> 2.0", listenRaw(
                                             clickTrain(60),
                                             [](WaveLiveSettings& live, int i) {
                                                 live.rate = i % 2 == 0 ? 2.0 : 1.0;
                                                 return live.rate;
                                             },
                                             tempoRound));
    report("raw PCM: tempo 0.25 <-> 4.0", listenRaw(
                                              clickTrain(60),
                                              [](WaveLiveSettings& live, int i) {
                                                  live.rate = i % 2 == 0 ? 0.25 : 4.0;
                                                  return live.rate;
                                              },
                                              tempoRound));
    report("raw PCM: pitch 0 <-> +7, on a tone", listenRaw(
                                                     tone(40),
                                                     [](WaveLiveSettings& live, int i) {
                                                         live.semitones = i % 2 == 0 ? 7 : 0;
                                                         return 1000 * std::exp2(live.semitones / 12.0);
                                                     },
                                                     pitchRound));
    return 0;
}
