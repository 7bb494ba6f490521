/*
 * Reads a file's leading WAVE header to tell the format that can be played as raw samples from
 * other kinds; unlike RawPcmHeader, the two yes-or-no tests swallow a file error.
 */
#include "shell/RawPcmHeader.h"

#include "platform/mm/file_error.h"

std::optional<StretchWaveFormat> RawPcmHeader(const std::string& path)
{
    std::optional<StretchWaveFormat> header = ReadStretchWaveHeader(path);
    if (!header || !header->Retimable() || header->samplesPerSec == 0) return std::nullopt;
    return header;
}

namespace {

// The header of `path`; a file that cannot be read counts as raw (Play says why).
StretchWaveHeader InspectOrRaw(const std::string& path)
{
    try {
        return InspectStretchWaveHeader(path);
    } catch (const platform::mm::FileError&) {
        return {};
    }
}

}  // namespace

bool IsWaveOfAnotherFormat(const std::string& path)
{
    const StretchWaveHeader header = InspectOrRaw(path);
    // The negation of RawPcmHeader's test: a retimable header with a rate of 0 is refused there
    // and answers true here.
    return header.kind == StretchWaveHeader::Kind::wave &&
           !(header.format.Retimable() && header.format.samplesPerSec != 0);
}

bool HasUnreadableWaveHeader(const std::string& path)
{
    return InspectOrRaw(path).kind == StretchWaveHeader::Kind::unreadable;
}
