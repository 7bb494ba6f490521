// plyra-stretch: the player's speed change from the command line, the same code the window runs.
//
//   plyra-stretch [--form classic|splice] [--channels N] [--rate HZ] IN OUT FACTOR START LENGTH
//
// Exits 0 when OUT is written; otherwise 1 with one line on standard error saying why (2 for a
// command line it cannot read). Ended by SIGTERM, SIGINT or SIGHUP, it removes what it was
// writing, leaves OUT as it was, and ends by that signal (a shell sees 128 + its number).

#include "tools/plyra_stretch_args.h"
#include "wave/StretchFile.h"

#include "platform/mm/output_file.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: plyra-stretch [--form classic|splice] [--channels N] [--rate HZ] IN OUT FACTOR START LENGTH\n"
    "\n"
    "Re-times a sound by FACTOR with the pitch kept, from START seconds on, the way the player's\n"
    "SI (1.33) and SD (0.8) buttons do, and writes the re-timed part to OUT.\n"
    "\n"
    "  IN        raw 16-bit little-endian samples (N interleaved channels), or a RIFF WAVE file of\n"
    "            16-bit PCM, whose header gives the channels and rate and whose data chunk is re-timed\n"
    "  OUT       the output: raw 16-bit little-endian samples, no header; an existing file is replaced\n"
    "            once the run is done, with its owner and mode kept (a failed or interrupted run leaves\n"
    "            it as it was); in a folder that cannot be written, it is written in place; a device or\n"
    "            FIFO is written into\n"
    "  FACTOR    how many times longer the sound lasts, such as 1.33 or 0.8 (0.0079 to 4)\n"
    "  START     the seconds reached: the output is the part of the sound after this point\n"
    "  LENGTH    the sound's length in whole seconds (at least 1), which START is a part of\n"
    "\n"
    "  --form splice   the player's form (the default): the sound copied as it is and spliced\n"
    "                  where the timing needs it, channels apart, the pitch and the attacks kept\n"
    "  --form classic  the player's original form: the whole file read as one stream of samples\n"
    "                  (a WAVE header included), frames placed by the mirrored search; its output\n"
    "                  is the same to the bit on every machine\n"
    "  --classic       the same as --form classic\n"
    "  --channels N    channels of a raw IN, 1 to 16 (default 1); not in the classic form\n"
    "  --rate HZ       frames a second of a raw IN, 1 to 768000 (default 44100); not in the classic form\n"
    "  --help          this text\n"
    "\n"
    "Progress is shown on standard error when that is a terminal.\n";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "plyra-stretch: %s\n", message.c_str());
    return 1;
}

// The run's unfinished output goes, then the signal ends the program as it would have.
void OnEndSignal(int signo)
{
    platform::mm::OutputFile::abandonFromSignal();
    ::raise(signo);  // delivered once this returns, with the default action put back
}

void EndCleanlyOnSignals()
{
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(signo, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signo, &action, nullptr);
    }
}

// For a command line that cannot be parsed; a readable one with an unusable value goes to Fail
// instead, which gives the other exit code.
int Usage(const std::string& message)
{
    std::fprintf(stderr, "plyra-stretch: %s (see plyra-stretch --help)\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const StretchCommand command = ParseStretchCommand(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.kind) {
    case StretchCommand::Kind::help: std::fputs(kUsage, stdout); return 0;
    case StretchCommand::Kind::bad_line: return Usage(command.message);
    case StretchCommand::Kind::bad_value: return Fail(command.message);
    case StretchCommand::Kind::run: break;
    }
    const std::string& in = command.in;
    const std::string& out = command.out;
    const bool classic = command.form == StretchForm::Classic;

    std::error_code ec;
    if (std::filesystem::equivalent(in, out, ec)) return Fail("OUT '" + out + "' is IN itself");

    StretchFileJob job;
    job.input = in;
    job.output = out;
    job.intoNode = true;  // a device or FIFO named as OUT is written into, and never removed
    job.factor = command.factor;
    job.stretchStart = command.start;
    job.lengthSec = command.lengthSec;
    job.options.form = command.form;
    job.options.channels = command.channels;
    job.options.rateHz = command.rateHz;
    if (!classic) {
        try {
            const StretchWaveHeader header = InspectStretchWaveHeader(in);
            if (header.kind == StretchWaveHeader::Kind::unreadable)
                return Fail("'" + in + "' begins as a WAVE file whose header cannot be read (" + header.why +
                            "); use --classic to re-time its bytes as samples");
            if (header.kind == StretchWaveHeader::Kind::wave) {
                const StretchWaveFormat* wave = &header.format;
                if (!wave->Retimable())
                    return Fail("'" + in + "' is a WAVE file of " + std::to_string(wave->bitsPerSample) + "-bit, " +
                                std::to_string(wave->channels) + "-channel samples; only 16-bit PCM can be re-timed");
                job.offset = wave->dataOffset;
                job.bytes = wave->dataBytes;
                job.options.channels = wave->channels;
                job.options.rateHz = int(std::min<std::uint32_t>(wave->samplesPerSec, INT32_MAX));
            }
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int shown = -1;
    if (terminal) {
        job.options.onProgress = [&shown](double done) {
            const int percent = int(done * 100.0);
            if (percent != shown) {
                shown = percent;
                std::fprintf(stderr, "\r%3d%%", percent);
                std::fflush(stderr);
            }
            return true;
        };
    }
    EndCleanlyOnSignals();
    const StretchFileResult result = StretchFile(job);
    if (terminal && shown >= 0) std::fputs(result.Ok() ? "\r100%\n" : "\n", stderr);
    if (!result.error.empty()) return Fail(result.error);
    if (result.status != StretchStatus::Done) return Fail(StretchStatusText(result.status));
    return 0;
}
