#include "shell/RawPcmHeader.h"

std::optional<StretchWaveFormat> RawPcmHeader(const std::string& path)
{
    std::optional<StretchWaveFormat> header = ReadStretchWaveHeader(path);
    if (!header || !header->Retimable() || header->samplesPerSec == 0) return std::nullopt;
    return header;
}
