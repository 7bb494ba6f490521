#include "platform/mm/wave_level.h"

#include "platform/base/byte_order.h"

#include <algorithm>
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

void applyVolume(const std::uint8_t* in, std::uint8_t* out, std::size_t bytes, std::uint16_t bits,
                 std::uint16_t channels, std::uint32_t volume)
{
    const std::uint32_t words[2] = {volume & 0xFFFFu, volume >> 16};
    const std::size_t sampleBytes = (bits + 7u) / 8u;
    if (sampleBytes == 0 || channels == 0) return;
    // The layout is the one of whole bytes the sample takes (a wider one is scaled in its first four).
    const auto width = static_cast<std::uint16_t>(std::min<std::size_t>(sampleBytes, 4) * 8);
    std::size_t channel = 0;
    for (std::size_t at = 0; at + sampleBytes <= bytes; at += sampleBytes) {
        const std::uint32_t word = words[channel % 2];
        channel = channel + 1 == channels ? 0 : channel + 1;
        base::putLeSample(out + at, width, static_cast<std::int32_t>(scaled(base::getLeSample(in + at, width), word)));
    }
}

}  // namespace detail
}  // namespace platform::mm
