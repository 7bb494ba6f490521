#pragma once
// The main window with the virtual audio backend under it: raw PCM plays into a clocked device
// that keeps what it was given, and the media windows are scripted.

#include "media_fixture.h"

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"

#include "tests/support/eventually.h"

#include <algorithm>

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

    // The volume slider at its top: the device is given the file's bytes as they are (the
    // window starts at half level).
    void fullLevel()
    {
        dlg->m_volSlider.setPos(0);
        send(platform::ui::Message::notify(1005, platform::ui::NM_CUSTOMDRAW));
    }

    void setFormat(const char* channels, const char* bits, const char* kHz)
    {
        setField(1061, channels);
        setField(1060, bits);
        setField(1059, kHz);
    }

    // Lets `ms` of the playing file be heard, 10 ms at a time, each step once the device's buffer
    // is full again or holds all that is left, so the sound never runs dry; then waits until the
    // player's position has followed.
    void hear(int ms)
    {
        using platform::audio::Direction;
        const std::uint64_t total = dlg->m_wave.GetNumSamples();  // frames
        // From here on: a seek before starts the player's position again from 0.
        const auto heard = [&] { return backend.record(Direction::playback).heardBytes.size(); };
        const std::size_t heardBefore = heard();
        const std::int64_t positionBefore = std::max(0, dlg->m_waveOut.GetPosition());
        for (int done = 0; done < ms; done += 10) {
            ASSERT_TRUE(testsupport::eventually([&] {
                const auto r = backend.record(Direction::playback);
                return r.delayFrames == r.bufferFrames || r.writtenFrames >= total;
            }));
            backend.advanceMs(10);
        }
        const std::size_t frameBytes = std::max<std::size_t>(1, dlg->m_wave.GetFormat().nBlockAlign);
        ASSERT_TRUE(testsupport::eventually([&] {
            const std::int64_t moved = std::max(0, dlg->m_waveOut.GetPosition()) - positionBefore;
            return static_cast<std::size_t>(std::max<std::int64_t>(moved, 0)) * frameBytes >= heard() - heardBefore;
        }));
    }

    platform::audio::VirtualBackend backend{platform::audio::VirtualBackend::Pacing::driven};
    std::unique_ptr<platform::audio::ScopedBackend> audio;
};
