/*
 * Plays media for tests by bookkeeping alone: a window is a set of fields changed by commands and
 * by the test's script, and time passes only through advance(). Opening makes a record that the
 * engine shares with a thin proxy, which the caller owns. While the window is open, receive()
 * stores each command and then carries it out; queries read the record directly. Closing leaves
 * the last state readable for the test, so the proxy itself gives the neutral answers a closed
 * window owes its caller.
 */
#include "platform/media/scripted_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::media {
namespace {

// The window the registry holds: forwards every command to the shared record.
class ScriptedProxy final : public MediaWindow {
public:
    explicit ScriptedProxy(std::shared_ptr<ScriptedMediaWindow> record) : m_record(std::move(record)) {}
    ~ScriptedProxy() override
    {
        if (!m_record->closed()) m_record->receive({MediaOp::close});
    }

    void showMaximized() override { m_record->receive({MediaOp::show_maximized}); }
    void repaint() override { m_record->receive({MediaOp::repaint}); }
    void setTimeFormat(const std::string& format) override { m_record->receive({MediaOp::set_time_format, 0, format}); }
    std::int32_t lengthMs() override { return m_record->closed() || m_record->lengthHidden() ? 0 : m_record->length(); }
    std::int32_t positionMs() override { return m_record->closed() ? 0 : m_record->position(); }
    void setVolume(int level) override { m_record->receive({MediaOp::set_volume, level}); }
    void setActiveTimer(int periodMs) override { m_record->receive({MediaOp::set_active_timer, periodMs}); }
    // The call carries hundredths, so 1.254 is recorded as 125 and played at 1.25. Nothing is
    // clamped yet: 10.0 is recorded as 1000 and played at kMaxRate.
    void setRate(double rate) override { m_record->receive({MediaOp::set_rate, std::llround(rate * 100)}); }
    double rate() override { return m_record->closed() ? 1.0 : m_record->rate(); }
    void setPitch(int semitones) override { m_record->receive({MediaOp::set_pitch, semitones}); }
    int pitch() override { return m_record->closed() ? 0 : m_record->pitch(); }
    void setLoop(std::int32_t fromMs, std::int32_t toMs) override
    {
        // A MediaCall has room for one number, so the loop's end travels as text and receive()
        // parses it back.
        m_record->receive({MediaOp::set_loop, fromMs, std::to_string(toMs)});
    }
    void play() override { m_record->receive({MediaOp::play}); }
    void seek(std::int32_t ms) override { m_record->receive({MediaOp::seek, ms}); }
    void stop() override { m_record->receive({MediaOp::stop}); }
    void pause() override { m_record->receive({MediaOp::pause}); }
    void resume() override { m_record->receive({MediaOp::resume}); }
    void close() override
    {
        if (!m_record->closed()) m_record->receive({MediaOp::close});
    }
    bool atEnd() override { return !m_record->closed() && m_record->atEnd(); }
    std::string errorText() override { return m_record->closed() ? std::string() : m_record->error(); }
    bool failedOnItsOwn() override { return !m_record->closed() && m_record->failedWhilePlaying(); }
    bool lostItsOutput() override { return !m_record->closed() && m_record->lostOutput(); }
    PlayState playState() override
    {
        if (m_record->isPlaying()) return PlayState::playing;
        return m_record->isPaused() ? PlayState::paused : PlayState::stopped;
    }
    MediaTags tags() override { return m_record->closed() ? MediaTags{} : m_record->tags(); }

private:
    std::shared_ptr<ScriptedMediaWindow> m_record;
};

}  // namespace

// With an error, the length given is dropped for 0. Members are initialised in the order of their
// declaration, so m_lengthMs has to stay ahead of m_error, whose initialiser moves `error` away.
ScriptedMediaWindow::ScriptedMediaWindow(OpenRequest request, std::int32_t lengthMs, std::string error)
    : m_request(std::move(request)), m_lengthMs(error.empty() ? std::max<std::int32_t>(lengthMs, 0) : 0),
      m_error(std::move(error))
{
}

void ScriptedMediaWindow::setLength(std::int32_t ms)
{
    m_lengthMs = std::max<std::int32_t>(ms, 0);
    m_positionMs = std::min(m_positionMs, m_lengthMs);
}

void ScriptedMediaWindow::setPosition(std::int32_t ms)
{
    m_positionMs = std::clamp<std::int32_t>(ms, 0, m_lengthMs);
}

void ScriptedMediaWindow::advance(std::int32_t ms)
{
    if (!m_playing || ms <= 0) return;
    // Time is scaled to the medium's own: 1000 ms at rate 1.25 cover 1250. The 64 bits hold the
    // product even for the greatest `ms` at kMaxRate.
    std::int64_t mediumMs = std::llround(ms * m_rate);
    if (m_loopToMs > m_loopFromMs && m_positionMs <= m_loopToMs && mediumMs >= m_loopToMs - m_positionMs) {
        // What is left after the loop's end is folded into the loop, however many rounds it spans.
        // From 900 in a loop of 500 to 1000, 1250 ms leave 1150 after the end; 1150 % 500 is 150,
        // so the position becomes 650.
        mediumMs -= m_loopToMs - m_positionMs;
        m_positionMs = m_loopFromMs + static_cast<std::int32_t>(mediumMs % (m_loopToMs - m_loopFromMs));
        return;
    }
    // Landing exactly on the length counts as the end: 500 ms of medium from 3000 end one of 3500.
    if (mediumMs >= m_lengthMs - m_positionMs)
        reachEnd();
    else
        m_positionMs += static_cast<std::int32_t>(mediumMs);
}

void ScriptedMediaWindow::failWhilePlaying(const std::string& reason)
{
    // A play clears m_error only when m_lostOutput is set, so without that flag a non-empty reason
    // blocks later plays.
    m_error = reason;
    m_failedWhilePlaying = true;
    m_playing = false;
    m_paused = false;
}

void ScriptedMediaWindow::loseOutput(const std::string& reason)
{
    m_error = reason;
    m_lostOutput = true;
    m_playing = false;
    m_paused = false;
}

void ScriptedMediaWindow::reachEnd()
{
    m_positionMs = m_lengthMs;
    m_playing = false;
    m_paused = false;
    m_atEnd = true;
}

std::size_t ScriptedMediaWindow::count(MediaOp op) const
{
    return static_cast<std::size_t>(
        std::count_if(m_calls.begin(), m_calls.end(), [op](const MediaCall& c) { return c.op == op; }));
}

void ScriptedMediaWindow::receive(const MediaCall& call)
{
    if (m_closed) return;
    m_calls.push_back(call);
    switch (call.op) {
    case MediaOp::show_maximized:
    case MediaOp::repaint:
    case MediaOp::set_time_format: break;
    case MediaOp::set_volume: m_volume = std::max<int>(static_cast<int>(call.value), 0); break;
    case MediaOp::set_active_timer: m_activeTimerMs = static_cast<int>(call.value); break;
    case MediaOp::set_rate: m_rate = std::clamp(static_cast<double>(call.value) / 100.0, kMinRate, kMaxRate); break;
    case MediaOp::set_pitch:
        m_pitch = static_cast<int>(std::clamp<std::int64_t>(call.value, kMinPitch, kMaxPitch));
        break;
    case MediaOp::set_loop:
        m_loopFromMs = static_cast<std::int32_t>(call.value);
        // An end at or before the start collapses to from == to, which advance() takes as no loop:
        // 500 and 300 are kept as 500 and 500.
        m_loopToMs = std::max(m_loopFromMs, static_cast<std::int32_t>(std::stol(call.text)));
        break;
    case MediaOp::play:
        // A lost output is made anew.
        if (m_lostOutput) {
            m_lostOutput = false;
            m_error.clear();
        }
        // At the end already, or with nothing opened, there is nothing to play; the end is
        // reached at once.
        m_playing = m_error.empty() && m_positionMs < m_lengthMs;
        // With length 0 there is no end to reach, so playing a medium that did not open leaves
        // m_atEnd alone.
        if (m_error.empty() && m_lengthMs > 0 && m_positionMs >= m_lengthMs) m_atEnd = true;
        m_paused = false;
        break;
    case MediaOp::seek:
        // The limit is applied in 64 bits, before the narrowing cast. Seeking to 3500 of 3500
        // stops there with m_atEnd false; the next play sets it.
        setPosition(call.value < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(call.value, m_lengthMs)));
        m_playing = false;
        m_paused = false;
        m_atEnd = false;
        break;
    case MediaOp::stop:
        m_playing = false;
        m_paused = false;
        break;
    case MediaOp::pause:
        // Only a playing window becomes paused, so a later resume cannot start one that was
        // stopped.
        if (m_playing) {
            m_playing = false;
            m_paused = true;
        }
        break;
    case MediaOp::resume:
        if (m_paused) {
            m_paused = false;
            m_playing = true;
        }
        break;
    case MediaOp::close:
        m_closed = true;
        m_playing = false;
        m_paused = false;
        break;
    }
}

std::vector<ScriptedMediaWindow*> ScriptedMediaEngine::windows() const
{
    // The pointers are borrowed. Records are added to m_windows and not taken out, so they stay
    // valid as long as the engine lives.
    std::vector<ScriptedMediaWindow*> out;
    out.reserve(m_windows.size());
    for (const auto& w : m_windows)
        out.push_back(w.get());
    return out;
}

ScriptedMediaWindow* ScriptedMediaEngine::last() const
{
    return m_windows.empty() ? nullptr : m_windows.back().get();
}

std::unique_ptr<MediaWindow> ScriptedMediaEngine::open(const OpenRequest& request)
{
    auto it = m_lengths.find(request.path);
    const std::int32_t length = it == m_lengths.end() ? m_defaultLengthMs : it->second;
    auto error = m_errors.find(request.path);
    auto record =
        std::make_shared<ScriptedMediaWindow>(request, length, error == m_errors.end() ? std::string() : error->second);
    record->hideLength(m_lateLengths.count(request.path) != 0);
    m_windows.push_back(record);
    // The engine's list already holds its own share, so moving the local one leaves two owners,
    // the engine and the proxy.
    return std::make_unique<ScriptedProxy>(std::move(record));
}

}  // namespace platform::media
