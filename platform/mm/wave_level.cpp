/*
 * Keeps one output volume for the whole process and scales PCM samples by it. The setter and
 * getter reach the stored value by device number, and waveOutVolume reads it without that check.
 * applyVolume works only on the volume passed to it, so a change made meanwhile cannot split a
 * block.
 */
#include "platform/mm/wave_level.h"

#include <atomic>

namespace platform::mm {
namespace {

constexpr std::uint32_t kFullVolume = 0xFFFFFFFFu;

// Atomic because any thread may set or read it. Relaxed order is enough, as no other data depends
// on it.
std::atomic<std::uint32_t> g_volume{kFullVolume};

bool isTheDevice(std::uint32_t deviceId)
{
    return deviceId == 0 || deviceId == WAVE_MAPPER;
}

// Scales a signed sample by word / 0x10000, 0xFFFF counting as 0x10000 (full is exact and
// 0x8000 an exact half), rounding toward zero so that no value grows.
std::int64_t scaled(std::int64_t sample, std::uint32_t word)
{
    const std::int64_t gain = word >= 0xFFFF ? 0x10000 : word;
    // A 32-bit sample times the gain needs up to 48 bits, hence the 64-bit type. At half volume -3
    // becomes -1, not -2.
    return sample * gain / 0x10000;
}

}  // namespace

MMRESULT waveOutSetVolume(std::uint32_t deviceId, std::uint32_t volume)
{
    if (!isTheDevice(deviceId)) return MMSYSERR_BADDEVICEID;
    g_volume.store(volume, std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    if (!isTheDevice(deviceId)) return MMSYSERR_BADDEVICEID;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = g_volume.load(std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

namespace detail {

std::uint32_t waveOutVolume()
{
    return g_volume.load(std::memory_order_relaxed);
}

// Each sample is read whole before its result is written, so in and out may be the same buffer.
// The channel count restarts at 0 on every call, so in must begin at a frame boundary.
void applyVolume(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, std::uint16_t bits,
                 std::uint16_t channels, std::uint32_t volume)
{
    // Low word for even channels, high word for odd ones: 0x80004000 gives the first a quarter and
    // the second a half. Mono uses the low word alone.
    const std::uint32_t words[2] = {volume & 0xFFFFu, volume >> 16};
    const std::size_t sampleBytes = (bits + 7u) / 8u;
    if (sampleBytes == 0 || channels == 0) return;
    std::size_t channel = 0;
    for (std::size_t at = 0; at + sampleBytes <= bytes; at += sampleBytes) {
        const std::uint32_t word = words[channel % 2];
        channel = channel + 1 == channels ? 0 : channel + 1;
        const std::uint8_t* s = in + at;
        std::uint8_t* d = out + at;
        switch (sampleBytes) {
        // 8-bit samples are unsigned with silence at 128: at half volume 200 becomes 72, then 36,
        // then 164.
        case 1: d[0] = static_cast<std::uint8_t>(scaled(s[0] - 128, word) + 128); break;
        case 2: {
            const auto v = static_cast<std::int16_t>(s[0] | (s[1] << 8));
            const auto r = static_cast<std::uint16_t>(scaled(v, word));
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(r >> 8);
            break;
        }
        case 3: {
            std::int32_t v = s[0] | (s[1] << 8) | (s[2] << 16);
            // Extends the sign from bit 23: 0xFFFFFF becomes -1.
            if (v & 0x800000) v -= 0x1000000;
            const auto r = static_cast<std::uint32_t>(scaled(v, word));
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(r >> 8);
            d[2] = static_cast<std::uint8_t>(r >> 16);
            break;
        }
        default: {
            const auto u = static_cast<std::uint32_t>(s[0] | (s[1] << 8) | (s[2] << 16)) |
                           (static_cast<std::uint32_t>(s[3]) << 24);
            const auto r = static_cast<std::uint32_t>(scaled(static_cast<std::int32_t>(u), word));
            d[0] = static_cast<std::uint8_t>(r);
            d[1] = static_cast<std::uint8_t>(r >> 8);
            d[2] = static_cast<std::uint8_t>(r >> 16);
            d[3] = static_cast<std::uint8_t>(r >> 24);
            break;
        }
        }
    }
}

}  // namespace detail
}  // namespace platform::mm
