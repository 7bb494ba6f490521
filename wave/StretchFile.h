#pragma once
// The speed change between files, as the player and plyra-stretch run it: the input read and
// the output written as the frames move forward, so the memory stays a few hundred KiB whatever
// the file's length.

#include "wave/StretchTypes.h"
#include "wave/StretchWaveHeader.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The header of `path` (ParseStretchWaveHeader). Raises platform::mm::FileError when the file
// cannot be opened or read, or is not a regular file.
StretchWaveHeader InspectStretchWaveHeader(const std::string& path);

// The format when `path` begins with a RIFF WAVE header that can be read; nullopt otherwise
// (raw samples, or a header that cannot be read). Raises as InspectStretchWaveHeader does.
std::optional<StretchWaveFormat> ReadStretchWaveHeader(const std::string& path);

// Told on the run's thread as the output grows, so that another reader can follow it while it
// is written: the file being written (the temporary file until the run gives it the output's
// name) and how many of its bytes are in it, readable, now. About every kStretchWrittenStep bytes.
using StretchWrittenCallback = std::function<void(const std::string& file, std::uint64_t bytes)>;
// 64 KiB: 0.37 s of 44.1 kHz stereo, so the first of it can be heard at once. Each step costs a
// write to the file.
inline constexpr std::uint64_t kStretchWrittenStep = 64 * 1024;

struct StretchFileJob {
    std::string input;
    std::string output;                // raw 16-bit little-endian samples; see StretchFile
    bool intoNode = false;             // an existing device or FIFO as output is written into
    std::uint64_t offset = 0;          // the first byte of the input's samples
    std::uint64_t bytes = UINT64_MAX;  // how many bytes from there at most (the rest of the file)
    float factor = 1.0f;
    float stretchStart = 0.0f;
    int lengthSec = 0;
    StretchOptions options;            // form, channels, rate, kernel, progress
    StretchWrittenCallback onWritten;  // if set
};

struct StretchFileResult {
    StretchStatus status = StretchStatus::Done;
    StretchLayout layout;
    std::string error;     // when not empty: a file could not be read or written; the sentence names it
    bool written = false;  // the output now holds what this run wrote
    // The input was cut short by another program while it was read: past where it then ended,
    // the result is silence (the run is still Done).
    bool inputCut = false;
    bool Ok() const { return error.empty() && status == StretchStatus::Done; }
};

// Re-times job.input into job.output, written as platform::mm::OutputFile writes it: a temporary
// file beside the output takes the output's name (replacing a file of that name, whose owner,
// group and mode it keeps) when the run is Done, or, holding no samples, when nothing was left
// after the reached point; after a failure, a refusal, a cancel or an input of no samples
// (EmptyInput) it is removed, and what had the output's name is left as it was. A file that may
// not be written is refused with the system's reason; one in a folder that may not be written is
// written in place. Nothing else is ever removed. An output that is not a regular file is
// refused, unless job.intoNode: then a device or FIFO is written into directly (and never
// removed). Runs on the caller's thread; onProgress is called there too.
StretchFileResult StretchFile(const StretchFileJob& job);

// Re-times everything `source` holds, from its start to its end (StretchStreamToEnd), into
// `output`, written as StretchFile writes it (an output that is not a regular file is refused).
// A source's failure is a std::runtime_error whose what() names it; it ends the run with that
// sentence as the error. `expectedFrames` only scales the progress.
StretchFileResult StretchSourceToFile(CStretchSource& source, const std::string& output, float factor,
                                      std::int64_t expectedFrames, const StretchOptions& options,
                                      const StretchWrittenCallback& onWritten = {});

// The user's words for a status that is not Done (empty for Done).
const char* StretchStatusText(StretchStatus status);
