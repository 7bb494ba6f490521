#include "shell/RawPcmLength.h"

#include <cmath>
#include <limits>

std::optional<int> RawPcmSeconds(std::int32_t fileBytes, int channels, int bits, float kHz)
{
    if (channels <= 0 || bits <= 0 || !(kHz > 0.0f) || !std::isfinite(kHz)) return std::nullopt;
    const int perChannelBits = fileBytes / channels / bits;
    const double seconds = perChannelBits / static_cast<double>(kHz) * 8 / 1000;
    if (!(seconds < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) return std::nullopt;
    return static_cast<int>(seconds);
}
