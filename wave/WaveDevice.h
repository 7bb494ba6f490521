#pragma once
// Names one wave device of the platform and asks it whether it takes a wave's format.
// Plain value; any thread.

#include "wave/Wave.h"

#include "platform/mm/wave_types.h"

#include <cstdint>
#include <optional>
#include <string>

class CWaveDevice {
public:
    // WAVE_MAPPER: the system's preferred device.
    explicit CWaveDevice(std::uint32_t id = platform::mm::WAVE_MAPPER) : m_id(id) {}
    virtual ~CWaveDevice() = default;
    CWaveDevice(const CWaveDevice&) = default;
    CWaveDevice& operator=(const CWaveDevice&) = default;

    std::uint32_t GetId() const { return m_id; }
    // Whether the device would play (record) the wave's format record; only asks, opens nothing.
    bool IsOutputFormat(const CWave& wave) const;
    bool IsInputFormat(const CWave& wave) const;
    // After a refusal: the sound system's words for why there is no output device at all, or
    // nothing when there is one (and it refused the format).
    std::optional<std::string> MissingOutputDevice(const CWave& wave) const;

private:
    std::uint32_t m_id;
};
