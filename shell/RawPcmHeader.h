#pragma once
// A file named as raw PCM that begins with a RIFF WAVE header of 16-bit PCM (a take saved as
// "rec.pcm" and opened later, or any such file): its sound is the data chunk, in the header's
// channels and rate, not the whole file in the format fields' format. Other files, raw ones
// among them, have no such header.

#include "wave/StretchFile.h"

#include <optional>
#include <string>

// The header when `path` begins with one of 16-bit PCM (1 to 16 channels, a rate above 0);
// nothing otherwise. Raises platform::mm::FileError when the file cannot be opened or read.
std::optional<StretchWaveFormat> RawPcmHeader(const std::string& path);

// Whether `path` begins as a RIFF WAVE file of another format than 16-bit PCM (24 or 32 bits,
// float, A-law, ...): a WAV file, which the media path decodes, and no raw samples. False for a
// file that cannot be read: Play says why.
bool IsWaveOfAnotherFormat(const std::string& path);
// Whether `path` begins as a RIFF WAVE file (or one of its kin) whose header cannot be read
// here: no raw samples either, and no format to play them in.
bool HasUnreadableWaveHeader(const std::string& path);
