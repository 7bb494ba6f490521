#pragma once
// A media window with nothing open: every call does nothing and the queries give 0. It stands
// in where no medium could be opened (GStreamer could not start, or an engine returned none).

#include "platform/media/media_engine.h"

#include <memory>
#include <string>
#include <utility>

namespace platform::media::detail {

class EmptyMediaWindow final : public MediaWindow {
public:
    // `reason`: what errorText() gives, why nothing could be opened.
    explicit EmptyMediaWindow(std::string reason = {}) : m_reason(std::move(reason)) {}

    void showMaximized() override {}
    void repaint() override {}
    void setTimeFormat(const std::string&) override {}
    std::int32_t lengthMs() override { return 0; }
    std::int32_t positionMs() override { return 0; }
    void setVolume(int) override {}
    void setActiveTimer(int) override {}
    void play() override {}
    void seek(std::int32_t) override {}
    void stop() override {}
    void pause() override {}
    void resume() override {}
    void close() override {}
    bool atEnd() override { return false; }
    std::string errorText() override { return m_reason; }
    PlayState playState() override { return PlayState::stopped; }

private:
    std::string m_reason;
};

}  // namespace platform::media::detail
