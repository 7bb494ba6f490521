#pragma once
// The format fields of a raw PCM file and its length in whole seconds, from the format typed in
// the window: the byte count divided by the channels and then the bits as integers, then by the
// kHz, times 8, over 1000, truncated. Play and the speed buttons both use it.

#include <cstdint>
#include <optional>

// Whether the three fields can become a format record at all: channels and bits 1..65535 (its
// 16-bit fields), a finite kHz above 0 whose rate in Hz fits its 32 bits (4294967 kHz at most). Checked
// before any conversion; whether the device takes the format is the device's answer.
bool RawPcmFieldsFit(int channels, int bits, float kHz);

// Nothing when the fields do not fit (see above: a field of 0, a kHz that is not a number, a
// value the format record cannot hold), or when the seconds do not fit the 32-bit length (a rate
// of a tiny fraction of a kHz).
std::optional<int> RawPcmSeconds(std::int64_t fileBytes, int channels, int bits, float kHz);

// The exact length in microseconds of `bytes` of sound in that format (0 for a format of no
// channels, bits or rate).
std::int64_t RawPcmLengthUs(std::uint64_t bytes, int channels, int bits, std::uint32_t rateHz);
