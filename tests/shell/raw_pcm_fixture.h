#pragma once
// The main window with the virtual audio backend under it: raw PCM plays into a clocked device
// that keeps what it was given, and the media windows are scripted.

#include "media_fixture.h"

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"

#include <cstdint>
#include <fstream>
#include <vector>

class RawPcmTest : public ScriptedMediaTest {
protected:
    void SetUp() override
    {
        audio = std::make_unique<platform::audio::ScopedBackend>(backend);
        ScriptedMediaTest::SetUp();
    }

    void TearDown() override
    {
        ScriptedMediaTest::TearDown();
        audio.reset();
    }

    // A raw PCM file of `samples` 16-bit samples of a ramp.
    std::string pcm(const std::string& name, std::size_t samples)
    {
        std::vector<std::int16_t> data(samples);
        for (std::size_t i = 0; i < samples; ++i)
            data[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 2));
        return path;
    }

    void setFormat(const char* channels, const char* bits, const char* kHz)
    {
        setField(1061, channels);
        setField(1060, bits);
        setField(1059, kHz);
    }

    platform::audio::VirtualBackend backend{platform::audio::VirtualBackend::Pacing::driven};
    std::unique_ptr<platform::audio::ScopedBackend> audio;
};
