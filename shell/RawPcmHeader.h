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
