// Plays one file to its end through our media window at a tempo and a pitch, as the player does
// for the ] [ } { keys: `bench_tempo_play [--scaletempo] FILE RATE [SEMITONES]`. Exits 0 once the
// end was reached, 1 otherwise. The tempo benchmark (tempo.sh) times it beside mpv and records
// what the sink's monitor hears. --scaletempo plays without the player's re-timing: playbin with
// GStreamer's scaletempo, the pipeline gst-play-1.0 builds.

#include "platform/media/media_window.h"
#include "shell/MediaTempoEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool scaletempo = argc > 1 && std::string(argv[1]) == "--scaletempo";
    if (scaletempo) {
        --argc;
        ++argv;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_tempo_play [--scaletempo] FILE RATE [SEMITONES]\n");
        return 2;
    }
    const std::string path = argv[1];
    const double rate = std::strtod(argv[2], nullptr);
    const int semitones = argc == 4 ? std::atoi(argv[3]) : 0;
    namespace media = platform::media;
    if (!scaletempo) InstallMediaTempoEngine();
    media::registerClass();
    const media::MediaHandle h = media::create(nullptr, 0xC00A, path);
    const std::int32_t length = media::getLength(h);
    if (length <= 0) {
        std::fprintf(stderr, "%s cannot be played: %s\n", path.c_str(), media::getError(h).c_str());
        return 1;
    }
    media::setRate(h, rate);
    media::setPitch(h, semitones);
    media::play(h);
    // The end, or twice the time the medium should take at that rate.
    const auto start = std::chrono::steady_clock::now();
    const auto giveUp = std::chrono::milliseconds(static_cast<long>(2 * length / rate) + 5000);
    bool reachedEnd = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        reachedEnd = media::isAtEnd(h);
        if (reachedEnd || std::chrono::steady_clock::now() - start > giveUp) loop.quit();
    });
    poll.start(100);
    loop.exec();
    media::close(h);
    if (!reachedEnd) std::fprintf(stderr, "the end of %s was not reached\n", path.c_str());
    return reachedEnd ? 0 : 1;
}
