/*
 * Hands the media window the level unclamped and the wave device a scaled one.
 */
#include "shell/OutputVolume.h"

#include "platform/mm/wave_level.h"

#include <algorithm>
#include <cstdint>

void SetOutputVolume(platform::media::MediaHandle media, int level)
{
    platform::media::setVolume(media, level);
    // Multiplied before dividing to keep precision: 500 gives 32767.
    const auto word = static_cast<std::uint32_t>(std::clamp(level, 0, 1000)) * 0xFFFFu / 1000u;
    platform::mm::waveOutSetVolume(platform::mm::WAVE_MAPPER, word | (word << 16));
}
