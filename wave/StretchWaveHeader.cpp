/*
 * Walks the chunks of a RIFF WAVE file through the caller's read function until both the sample
 * format and the place of the samples are known. The first 12 bytes decide between raw samples, a
 * refused relative of the format and the walk. Refusals leave through Unreadable with their
 * reason; Retimable is a separate test, so a header can parse as wave and still not be retimable.
 */
#include "wave/StretchWaveHeader.h"

#include "wave/Stretch.h"

#include "platform/base/byte_order.h"

#include <cstring>

using platform::base::getLe16;
using platform::base::getLe32;

namespace {

StretchWaveHeader Unreadable(std::string why)
{
    StretchWaveHeader h;
    h.kind = StretchWaveHeader::Kind::unreadable;
    h.why = std::move(why);
    return h;
}

}  // namespace

bool StretchWaveFormat::Retimable() const
{
    return (formatTag == 1 || formatTag == 0xFFFE) && bitsPerSample == 16 && channels >= 1 &&
           channels <= kStretchMaxChannels;
}

StretchWaveHeader ParseStretchWaveHeader(const StretchHeaderRead& read, std::uint64_t length)
{
    unsigned char riff[12];
    if (length < 12 || !read(0, riff, 12)) {
        // Four bytes of a RIFF tag and nothing after them is a header cut short too.
        if (length >= 4 && read(0, riff, 4) && std::memcmp(riff, "RIFF", 4) == 0)
            return Unreadable("the RIFF header is cut short");
        return {};
    }
    const bool wave = std::memcmp(riff + 8, "WAVE", 4) == 0;
    if (wave && std::memcmp(riff, "RIFX", 4) == 0) return Unreadable("a RIFX file (big-endian samples)");
    if (wave && (std::memcmp(riff, "RF64", 4) == 0 || std::memcmp(riff, "BW64", 4) == 0))
        return Unreadable("a 64-bit RIFF file (RF64)");
    if (std::memcmp(riff, "RIFF", 4) != 0 || !wave) return {};  // raw samples, or another RIFF form (AVI)

    StretchWaveHeader header;
    StretchWaveFormat& format = header.format;
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t at = 12;
    // Eight bytes must remain for a chunk's tag and size, which also keeps length - body from
    // wrapping below zero. A repeated fmt or data chunk is refused only if it comes before the
    // walk has found both kinds.
    while (at + 8 <= length && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (!read(at, chunk, 8)) break;
        const std::uint64_t size = getLe32(chunk + 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t rest = length - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (haveFormat) return Unreadable("two fmt chunks");
            if (size < 16) return Unreadable("the fmt chunk is too short");
            unsigned char fmt[16];
            if (size > rest || !read(body, fmt, 16)) return Unreadable("the fmt chunk is cut short");
            format.formatTag = getLe16(fmt);
            format.channels = getLe16(fmt + 2);
            format.samplesPerSec = getLe32(fmt + 4);
            format.bitsPerSample = getLe16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (haveData) return Unreadable("two data chunks");
            format.dataOffset = body;
            // With body at 44 in a file of 1044 bytes, rest is 1000: a stored size of 0 or 5000
            // gives 1000 bytes, 600 stays 600.
            const bool toTheEnd = size == 0 || size > rest;
            format.dataBytes = toTheEnd ? rest : size;
            haveData = true;
            // A fmt chunk after data of unknown length cannot be found.
            if (toTheEnd) break;
        }
        // A chunk at 12 with size 5 has its body at 20 and its successor at 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFormat) return Unreadable(haveData ? "no fmt chunk before the end of the data" : "no fmt chunk");
    if (!haveData) return Unreadable("no data chunk");
    header.kind = StretchWaveHeader::Kind::wave;
    return header;
}
