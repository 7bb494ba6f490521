#pragma once
// One media window over a playbin that plays only the sound.
//
// Two states are kept apart: what the user asked for (m_wanted: stopped, paused, playing) and
// what the pipeline reports (m_actual, from its state-changed messages). After a successful open
// the pipeline stays at PAUSED or above, so the medium stays loaded and a seek settles at once;
// stopped and paused differ only in what resume() does. The one exception is the first play,
// which loads the medium afresh through READY (see prerollAfresh).
//
// Window thread only. Bus messages are handled by a watch on the GLib main context of the thread
// that opened the window (Qt's event loop runs it on Linux) and, before anything else, by every
// call on the window, so no answer depends on whether the loop has run. One small handler per
// message type. A state change that fails means the error is on the bus: its handler says what
// happens next. An error ends the pipeline; the next play() loads the medium afresh, with a new
// output (so a sound server that went away and came back is heard again). An output found dead
// by the very play() or resume() that asks a held medium to play again is replaced at once
// (see replaceLostOutput).

#include "platform/media/detail/gst_missing_plugin.h"
#include "platform/media/detail/gst_ref.h"
#include "platform/media/media_engine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::media::detail {

class GstMediaWindow final : public MediaWindow {
public:
    // Opens `path` and prerolls it (to PAUSED) so that the length is known at once; blocks until
    // the medium is loaded, at most `prerollTimeoutMs`. A medium that does not load gives a
    // window with nothing open.
    static std::unique_ptr<GstMediaWindow> open(const std::string& path, int prerollTimeoutMs);
    ~GstMediaWindow() override;

    void showMaximized() override {}
    void repaint() override {}
    void setTimeFormat(const std::string& format) override;
    std::int32_t lengthMs() override;
    std::int32_t positionMs() override;
    void setVolume(int level) override;
    void setActiveTimer(int periodMs) override { m_activeTimerMs = periodMs; }
    void setRate(double rate) override;
    double rate() override { return m_rate; }
    void setPitch(int semitones) override;
    void setLoop(std::int32_t fromMs, std::int32_t toMs) override;
    int pitch() override { return m_pitch; }
    void play() override;
    void seek(std::int32_t ms) override;
    void stop() override;
    void pause() override;
    void resume() override;
    void close() override;
    bool atEnd() override;
    std::string errorText() override;
    bool failedOnItsOwn() override;
    bool lostItsOutput() override;
    PlayState playState() override;
    MediaTags tags() override;

    // Whether a medium is open and can be played (false after a failed open, an error or close).
    bool playable() const { return m_pipeline && !m_failed; }
    // The last error GStreamer reported, for the trace and for tests; empty when none.
    const std::string& lastError() const { return m_lastError; }
    // The factory names of every element in the pipeline, its bins' elements included: what the
    // medium is decoded with (for the trace and for tests).
    std::vector<std::string> elementFactories() const;

private:
    enum class Wanted { stopped, paused, playing };

    GstMediaWindow() = default;
    bool load(const std::string& path, int prerollTimeoutMs);

    // Bus.
    void watchBus();
    void handlePending();
    void awaitError();
    void handle(GstMessage* message);
    void onEndOfStream();
    void onError(GstMessage* message);
    bool fromOutput(GstObject* source) const;
    void onWarning(GstMessage* message);
    void onStateChanged(GstMessage* message);
    void onDurationChanged();
    void onElement(GstMessage* message);
    void onTag(GstMessage* message);
    void onSegmentDone(GstMessage* message);
    static gboolean busWatch(GstBus* bus, GstMessage* message, gpointer self);

    // Pipeline.
    void requestState(GstState state);
    void replaceLostOutput();
    bool queryPositionMs(std::int32_t* ms) const;
    void updateLength();
    void holdAtCurrentPosition();
    // A flushing, accurate seek to `ms` at the window's rate; false when the pipeline refuses it.
    // Within the loop the seek's segment ends at the loop's end, where onSegmentDone takes the
    // sound back to its start.
    bool seekAtRate(std::int32_t ms);
    bool loops(std::int32_t ms) const { return m_loopToMs > m_loopFromMs && ms < m_loopToMs; }
    // A new rate or pitch is heard at once: a seek to where the sound is now drops what was
    // queued before it.
    void seekHereForChange(const char* what);
    void useTempoFilter();
    void prerollAfresh();
    void reopen();
    void release();

    GstRef<GstElement> m_pipeline;  // the playbin; null when nothing is open
    GstRef<GstBus> m_bus;
    GstRef<GSource> m_busWatch;  // attached to the opening thread's main context
    Wanted m_wanted = Wanted::stopped;
    GstState m_actual = GST_STATE_NULL;
    std::string m_path;                                // the medium, kept for loading it afresh
    bool m_opened = false;                             // the medium loaded once: an error can be mended by reopen()
    bool m_failed = false;                             // an error stopped the pipeline; only queries remain
    bool m_outputLost = false;                         // that error came from the sound output
    bool m_atEnd = false;                              // playing reached the end-of-stream; a seek clears it
    bool m_hasPlayed = false;                          // the pipeline has been asked to play since it was loaded
    std::chrono::steady_clock::time_point m_loadedAt;  // when the open's preroll ended
    int m_prerollTimeoutMs = 0;                        // how long a preroll may take (opening, the first play)
    std::int32_t m_lengthMs = 0;
    std::int32_t m_positionMs = 0;  // where the sound stands while not playing
    int m_volumeLevel = 1000;
    double m_rate = 1.0;            // the tempo asked for; every seek carries it to the pipeline
    bool m_canChangeRate = false;   // the pipeline has a tempo filter that keeps the pitch
    int m_pitch = 0;                // semitones asked for; the filter shifts by 2^(m_pitch / 12)
    std::int32_t m_loopFromMs = 0;  // the loop, played again and again; none while from == to
    std::int32_t m_loopToMs = 0;
    GstRef<GstElement> m_tempoFilter;  // our re-timing filter, when the program gave an engine
    int m_activeTimerMs = 0;
    std::string m_lastError;
    std::vector<MissingPlugin> m_missing;  // what the missing-plugin messages named since the load
    MediaTags m_tags;                      // from the tag messages since the load
};

}  // namespace platform::media::detail
