#pragma once
// A media engine for tests: no sound, no clock. The test sets each window's length and position
// and reads back every command the window received. Window thread only, like every engine.
//
//   ScriptedMediaEngine engine;
//   engine.setLength("/music/a.mp3", 3500);          // lengths known at open
//   ScopedMediaEngine use(engine);
//   ... code under test creates and drives windows ...
//   ScriptedMediaWindow& w = *engine.windows().back();
//   w.advance(1000);                                   // 1 s of play passes
//   EXPECT_EQ(w.calls().back(), (MediaCall{MediaOp::play}));

#include "platform/media/media_engine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::media {

enum class MediaOp {
    show_maximized,
    repaint,
    set_time_format,   // text: the format
    set_volume,        // value: the level
    set_active_timer,  // value: the period in ms
    play,
    seek,  // value: the position asked for (-1 = start)
    stop,
    pause,
    resume,
    close,
    set_rate,   // value: the rate asked for, in hundredths (125 = 1.25)
    set_pitch,  // value: the pitch asked for, in semitones
    set_loop,   // value: from, in ms; text: to, in ms
};

// One command a window received, with its argument.
struct MediaCall {
    MediaCall(MediaOp op_, std::int64_t value_ = 0, std::string text_ = {})
        : op(op_), value(value_), text(std::move(text_))
    {
    }
    MediaOp op;
    std::int64_t value = 0;
    std::string text;
    bool operator==(const MediaCall&) const = default;
};

// What one scripted window was opened with, what it was told and where it stands. Outlives the
// handle: the test can look at a window after it was closed.
class ScriptedMediaWindow {
public:
    // `error`: the reason a medium that cannot be played gives; such a window has no length.
    ScriptedMediaWindow(OpenRequest request, std::int32_t lengthMs, std::string error = {});

    const OpenRequest& request() const { return m_request; }

    // Script.
    void setLength(std::int32_t ms);
    void setPosition(std::int32_t ms);  // clamped to 0..length
    // Lets `ms` of play pass: the position moves on `rate` times as far while playing and stops
    // at the length, where the window stops, as a real medium does at its end; round the loop,
    // once it reaches the loop's end, it goes on from the loop's start.
    void advance(std::int32_t ms);
    // The medium plays to its end now: position = length, stopped, at its end-of-stream.
    void reachEnd();
    // Its decoding fails now, for `reason`: stopped, and it cannot be played any more.
    void failWhilePlaying(const std::string& reason);
    bool failedWhilePlaying() const { return m_failedWhilePlaying; }
    // Its sound output goes away now (the sound server ended), saying `reason`: stopped; the next
    // play makes a new output and plays, as a real window does.
    void loseOutput(const std::string& reason);
    bool lostOutput() const { return m_lostOutput; }

    // While hidden, the length is not known yet: lengthMs() answers 0, and the medium still
    // plays within its length, as a stream without a length in its header does.
    void hideLength(bool hidden) { m_lengthHidden = hidden; }
    bool lengthHidden() const { return m_lengthHidden; }

    // What the medium's tags say (none until set).
    void setTags(MediaTags tags) { m_tags = std::move(tags); }
    const MediaTags& tags() const { return m_tags; }

    // Reading back.
    std::int32_t length() const { return m_lengthMs; }
    std::int32_t position() const { return m_positionMs; }
    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool closed() const { return m_closed; }
    bool atEnd() const { return m_atEnd; }                  // reached the end-of-stream; a seek clears it
    const std::string& error() const { return m_error; }    // why it cannot be played; "" while it can
    int volume() const { return m_volume; }                 // last level set; 1000 until then
    int activeTimer() const { return m_activeTimerMs; }     // last period set; 0 until then
    double rate() const { return m_rate; }                  // last rate set, clamped; 1.0 until then
    int pitch() const { return m_pitch; }                   // last pitch set, clamped; 0 until then
    std::int32_t loopFrom() const { return m_loopFromMs; }  // the loop set last; from == to: none
    std::int32_t loopTo() const { return m_loopToMs; }
    const std::vector<MediaCall>& calls() const { return m_calls; }
    std::size_t count(MediaOp op) const;
    void clearCalls() { m_calls.clear(); }

    // The commands, as the window in the registry receives them (same meaning as MediaWindow).
    void receive(const MediaCall& call);

private:
    OpenRequest m_request;
    std::int32_t m_lengthMs = 0;
    std::int32_t m_positionMs = 0;
    bool m_playing = false;
    bool m_paused = false;
    bool m_closed = false;
    bool m_atEnd = false;
    bool m_lengthHidden = false;
    std::string m_error;
    bool m_failedWhilePlaying = false;
    bool m_lostOutput = false;
    MediaTags m_tags;
    int m_volume = 1000;
    int m_activeTimerMs = 0;
    double m_rate = 1.0;
    int m_pitch = 0;
    std::int32_t m_loopFromMs = 0;
    std::int32_t m_loopToMs = 0;
    std::vector<MediaCall> m_calls;
};

class ScriptedMediaEngine final : public MediaEngine {
public:
    // Length given to windows opened for `path`; paths not set get the default length.
    void setLength(const std::string& path, std::int32_t ms) { m_lengths[path] = ms; }
    void setDefaultLength(std::int32_t ms) { m_defaultLengthMs = ms; }
    // Windows opened for `path` learn their length only when the test reveals it (hideLength).
    void setLengthKnownLate(const std::string& path) { m_lateLengths[path] = true; }
    // Windows opened for `path` cannot play it, for `reason`.
    void setError(const std::string& path, const std::string& reason) { m_errors[path] = reason; }
    // Makes available() answer false (an engine that cannot start). Windows still open.
    void setAvailable(bool available) { m_available = available; }
    // Makes missingOutput() give `reason` (nothing: the sound is heard).
    void setMissingOutput(std::optional<std::string> reason) { m_missingOutput = std::move(reason); }

    // Every window opened so far, oldest first, closed ones included.
    std::vector<ScriptedMediaWindow*> windows() const;
    // The newest window, or null when none was opened.
    ScriptedMediaWindow* last() const;

    bool available() override { return m_available; }
    std::unique_ptr<MediaWindow> open(const OpenRequest& request) override;
    std::optional<std::string> missingOutput() override { return m_missingOutput; }

private:
    std::map<std::string, std::int32_t> m_lengths;
    std::map<std::string, std::string> m_errors;
    std::map<std::string, bool> m_lateLengths;
    std::int32_t m_defaultLengthMs = 0;
    bool m_available = true;
    std::optional<std::string> m_missingOutput;
    // Shared with the window objects in the registry, so a record outlives either side.
    std::vector<std::shared_ptr<ScriptedMediaWindow>> m_windows;
};

}  // namespace platform::media
