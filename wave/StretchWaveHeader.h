#pragma once
// Reading the header of a RIFF WAVE file for the speed change: where its samples are and in what
// format. A file that does not begin as one is raw samples; one that begins as one but whose
// header cannot be read (another byte order, the 64-bit form, no fmt or no data chunk, a header
// cut short) is neither, and says why: re-timing its bytes as samples would re-time the header.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What the header of a RIFF WAVE file says about its samples.
struct StretchWaveFormat {
    int formatTag = 0;  // 1 for PCM, 0xFFFE for the extensible form
    int channels = 0;
    std::uint32_t samplesPerSec = 0;
    int bitsPerSample = 0;
    std::uint64_t dataOffset = 0;  // the data chunk's first byte
    std::uint64_t dataBytes = 0;   // its length, cut to what the file holds
    // 16-bit PCM of 1 … kStretchMaxChannels channels: what the re-timing takes.
    bool Retimable() const;
};

struct StretchWaveHeader {
    enum class Kind {
        raw,         // no RIFF WAVE header: the bytes are samples
        wave,        // a header read: `format` says where the samples are
        unreadable,  // a RIFF WAVE file (or one of its kin) whose header cannot be read: `why`
    };
    Kind kind = Kind::raw;
    StretchWaveFormat format;
    std::string why;  // "no fmt chunk", "the fmt chunk is cut short", "a RIFX file (big-endian)" ...
};

// Reads `count` bytes at `offset` of the file into `to`; false when fewer are there.
using StretchHeaderRead = std::function<bool(std::uint64_t offset, unsigned char* to, std::size_t count)>;

// The header of a file of `length` bytes. The fmt and data chunks are found in either order,
// past chunks of any other kind. A data chunk whose size was never written (0) or runs past the
// end of the file counts up to the end of the file (a take that was never closed).
StretchWaveHeader ParseStretchWaveHeader(const StretchHeaderRead& read, std::uint64_t length);
