#pragma once
// Raw PCM files of 16-bit samples: little-endian, no header, as the speed change reads the
// current sound and writes its result. The result's name is made here too, so the speed change
// that writes it and the Open that plays it agree.

#include <cstdint>
#include <string>
#include <vector>

// Reads the whole file; a last odd byte is no sample and is left out. On failure `error` says
// which file and why ("'<path>': <reason>") and `samples` is left as it was.
bool ReadPcm16File(const std::string& path, std::vector<std::int16_t>& samples, std::string& error);

// Writes `samples` as the whole file, replacing what it held. On failure `error` says which file
// and why.
bool WritePcm16File(const std::string& path, const std::vector<std::int16_t>& samples, std::string& error);

// Where the re-timed sound of `path` goes: the path followed by "x2.pcm".
std::string StretchedPath(const std::string& path);
