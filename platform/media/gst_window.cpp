#include "platform/media/detail/gst_window.h"

#include "platform/media/detail/gst_audio_sink.h"
#include "platform/media/detail/gst_tempo_filter.h"
#include "platform/media/detail/gst_video_skip.h"
#include "platform/media/stream_url.h"
#include "platform/mm/regular_file.h"
#include "platform/trace/trace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <strings.h>
#include <unistd.h>

namespace platform::media::detail {
namespace {

constexpr int kMaxVolumeLevel = 10000;  // playbin's volume goes up to 10.0 (level / 1000)

// A first play sooner than this after the open plays the loaded medium as it is: the sink's wait
// (as long as the medium sat open) is then shorter than loading afresh takes (20-30 ms for a
// local MP3, more for a large video), so going through READY would only cost time and CPU.
constexpr std::chrono::milliseconds kLoadAfreshAfter{50};

std::int32_t nanosecondsToMs(gint64 ns)
{
    const gint64 ms = (ns + GST_MSECOND / 2) / GST_MSECOND;
    return static_cast<std::int32_t>(std::clamp<gint64>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::unique_ptr<GstMediaWindow> GstMediaWindow::open(const std::string& path, int prerollTimeoutMs)
{
    std::unique_ptr<GstMediaWindow> window(new GstMediaWindow());
    if (!window->load(path, prerollTimeoutMs)) window->release();
    return window;
}

GstMediaWindow::~GstMediaWindow()
{
    release();
}

bool GstMediaWindow::load(const std::string& path, int prerollTimeoutMs)
{
    m_path = path;
    if (path.empty()) {
        m_lastError = "no file was named";
        return false;
    }
    // Only a regular file: the source would wait in its open on a FIFO, on this thread, until
    // another program writes to it; a device never ends. A stream's URL is its URI already.
    const bool stream = isStreamUrl(path);
    platform::mm::FileError::Cause refused = platform::mm::FileError::Cause::generic;
    const int fd = stream ? -1 : platform::mm::tryOpenRegularForReading(path, &refused);
    if (fd >= 0) {
        ::close(fd);
    } else if (refused != platform::mm::FileError::Cause::generic) {
        m_lastError = refused == platform::mm::FileError::Cause::folder
                          ? "it is a folder"
                          : "it is not a regular file (a FIFO or a device)";
        trace("media: cannot open %s: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    GError* rawError = nullptr;
    std::unique_ptr<gchar, GFreeDeleter> uri(stream ? g_strdup(path.c_str())
                                                    : gst_filename_to_uri(path.c_str(), &rawError));
    std::unique_ptr<GError, GFreeDeleter> error(rawError);
    if (!uri) {
        m_lastError = error ? error->message : "no URI for the path";
        trace("media: cannot open %s: %s", path.c_str(), m_lastError.c_str());
        return false;
    }

    m_pipeline = GstRef<GstElement>::adopt(gst_element_factory_make("playbin", nullptr));
    if (!m_pipeline) {
        m_lastError = "no playbin element";
        trace("media: %s", m_lastError.c_str());
        return false;
    }
    // Sound only: no video or subtitle sink; the volume is applied by playbin's own element so
    // that levels above normal amplify whatever the sink is.
    gst_util_set_object_arg(G_OBJECT(m_pipeline.get()), "flags", "audio+soft-volume");
    g_object_set(m_pipeline.get(), "uri", uri.get(), nullptr);
    if (GstRef<GstElement> sink = makeAudioSink()) g_object_set(m_pipeline.get(), "audio-sink", sink.get(), nullptr);
    skipVideoDecoding(m_pipeline.get());
    useTempoFilter();
    setVolume(m_volumeLevel);

    m_bus = GstRef<GstBus>::adopt(gst_element_get_bus(m_pipeline.get()));
    m_prerollTimeoutMs = prerollTimeoutMs;
    requestState(GST_STATE_PAUSED);
    const GstStateChangeReturn preroll = gst_element_get_state(
        m_pipeline.get(), nullptr, nullptr, static_cast<GstClockTime>(prerollTimeoutMs) * GST_MSECOND);
    handlePending();
    if (preroll == GST_STATE_CHANGE_FAILURE) awaitError();
    if (m_failed || preroll == GST_STATE_CHANGE_FAILURE) {
        trace("media: cannot open %s: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    if (preroll == GST_STATE_CHANGE_ASYNC) {
        m_lastError = "the medium did not load in time";
        trace("media: cannot open %s: %s", path.c_str(), m_lastError.c_str());
        return false;
    }
    updateLength();
    watchBus();
    m_opened = true;
    m_loadedAt = std::chrono::steady_clock::now();
    trace("media: opened %s: %d ms", path.c_str(), m_lengthMs);
    return true;
}

// A failed state change means the error is on the bus, or about to be: the element that failed
// posts it from its own thread, and the missing-plugin messages before it.
void GstMediaWindow::awaitError()
{
    constexpr gint64 kWaitUs = 1000 * 1000;
    const gint64 until = g_get_monotonic_time() + kWaitUs;
    while (!m_failed && m_bus) {
        const gint64 left = until - g_get_monotonic_time();
        if (left <= 0) break;
        GstMessage* raw = gst_bus_timed_pop(m_bus.get(), static_cast<GstClockTime>(left) * GST_USECOND);
        if (!raw) break;
        auto message = GstRef<GstMessage>::adopt(raw);
        handle(message.get());
    }
}

// The tempo filter: playing faster or slower is a seek at another rate, which the filter turns
// into a tempo with the pitch kept; our own (the program's re-timing, which also shifts the pitch)
// when the program gave an engine, else GStreamer's scaletempo (tempo only). At rate 1.0 and the
// medium's pitch both pass the sound through untouched.
void GstMediaWindow::useTempoFilter()
{
    m_canChangeRate = false;
    if (GstRef<GstElement> ours = detail::makeTempoFilter()) {
        detail::setTempoFilterPitch(ours.get(), std::exp2(m_pitch / 12.0));
        g_object_set(m_pipeline.get(), "audio-filter", ours.get(), nullptr);
        m_tempoFilter = std::move(ours);
        m_canChangeRate = true;
        return;
    }
    if (GstElement* tempo = gst_element_factory_make("scaletempo", nullptr)) {
        g_object_set(m_pipeline.get(), "audio-filter", tempo, nullptr);  // playbin takes the floating ref
        m_canChangeRate = true;
    } else {
        trace("media: no scaletempo element: the tempo stays at 1.0");
    }
}

void GstMediaWindow::release()
{
    if (m_busWatch) {
        g_source_destroy(m_busWatch.get());
        m_busWatch.reset();
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        // The sink came connected (makeAudioSink); a medium that never linked it leaves it so.
        GstElement* sink = nullptr;
        g_object_get(m_pipeline.get(), "audio-sink", &sink, nullptr);
        if (sink != nullptr) {
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
        }
    }
    m_bus.reset();
    m_pipeline.reset();
    m_tempoFilter.reset();
    m_wanted = Wanted::stopped;
    m_actual = GST_STATE_NULL;
    m_hasPlayed = false;
    m_atEnd = false;
    m_lengthMs = 0;
    m_positionMs = 0;
}

// After an error (the sound server went away, a decoder gave up): the medium is loaded again
// with a new output, at the position the window stood at.
void GstMediaWindow::reopen()
{
    const std::int32_t at = m_positionMs;
    trace("media: loading %s afresh after: %s", m_path.c_str(), m_lastError.c_str());
    release();
    m_failed = false;
    m_outputLost = false;
    m_lastError.clear();
    m_missing.clear();
    if (!load(m_path, m_prerollTimeoutMs)) {
        m_failed = true;  // still nothing to play; the next play tries again
        release();
        return;
    }
    if (at > 0 || m_rate != 1.0) {
        m_positionMs = m_lengthMs > 0 ? std::min(at, m_lengthMs) : at;
        if (!seekAtRate(m_positionMs)) trace("media: seek back to %d ms refused after loading afresh", m_positionMs);
    }
}

// A sound server that goes away while the output is held (paused, or stopped after playing) is
// found out only when the output is asked to play again: as the pipeline takes its base time
// from the output's clock, the output posts its error, before the request returns. The medium is
// then loaded afresh with a new output, at the held position, and goes on playing, so that the
// Play which found the server gone is heard. Once per request: when the new output fails too,
// the window stays failed and the next play tries again.
void GstMediaWindow::replaceLostOutput()
{
    handlePending();
    if (!m_failed || !m_outputLost || !m_opened) return;
    // No output yet to make (the server is still gone): a new one would be autoaudiosink's
    // silent sink. The window stays failed for its lost output, and says why.
    if (const std::optional<std::string> missing = missingAudioOutput()) {
        m_lastError = *missing;
        return;
    }
    reopen();
    if (!playable()) return;
    m_wanted = Wanted::playing;
    m_hasPlayed = true;
    requestState(GST_STATE_PLAYING);
}

void GstMediaWindow::requestState(GstState state)
{
    if (gst_element_set_state(m_pipeline.get(), state) == GST_STATE_CHANGE_FAILURE)
        handlePending();  // the error is on the bus
}

bool GstMediaWindow::queryPositionMs(std::int32_t* ms) const
{
    gint64 ns = 0;
    if (!gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &ns) || ns < 0) return false;
    *ms = nanosecondsToMs(ns);
    if (m_lengthMs > 0) *ms = std::min(*ms, m_lengthMs);
    return true;
}

void GstMediaWindow::updateLength()
{
    gint64 ns = 0;
    if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &ns) && ns >= 0) m_lengthMs = nanosecondsToMs(ns);
}

// Playing stops where the sound is now; the pipeline stays loaded at that point.
void GstMediaWindow::holdAtCurrentPosition()
{
    std::int32_t now = 0;
    if (queryPositionMs(&now)) m_positionMs = now;
    requestState(GST_STATE_PAUSED);
}

bool GstMediaWindow::seekAtRate(std::int32_t ms)
{
    const bool looping = loops(ms);
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE |
                                                 (looping ? GST_SEEK_FLAG_SEGMENT : GST_SEEK_FLAG_NONE));
    // The stop is always set: left unset, a seek would keep the stop of a loop's segment.
    const gint64 stop = looping ? static_cast<gint64>(m_loopToMs) * GST_MSECOND : gint64(GST_CLOCK_TIME_NONE);
    return gst_element_seek(m_pipeline.get(), m_rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                            static_cast<gint64>(ms) * GST_MSECOND, GST_SEEK_TYPE_SET, stop);
}

// pulsesink makes its sound server stream when the pipeline prerolls, and that stream's clock
// runs on while the stream waits, unheard, for its first play. The first PLAYING takes its base
// time from that clock, which then stands still until real time catches up: the sound would
// begin as long after Play as the medium had been open. A stream made just before playing has
// next to nothing to catch up, so the first play goes through READY, which ends the stream, and
// prerolls again; a seek puts back the position asked for while stopped. Later plays need none
// of this: once a stream has played, its clock holds while it is paused.
void GstMediaWindow::prerollAfresh()
{
    requestState(GST_STATE_READY);
    if (!playable()) return;
    requestState(GST_STATE_PAUSED);
    const GstStateChangeReturn preroll = gst_element_get_state(
        m_pipeline.get(), nullptr, nullptr, static_cast<GstClockTime>(m_prerollTimeoutMs) * GST_MSECOND);
    handlePending();
    if (!playable()) return;
    // playbin builds its sound chain anew and forgets a volume set while it was loaded.
    setVolume(m_volumeLevel);
    // A preroll still under way goes on to PLAYING from the start. READY forgot the segment, and
    // with it the rate, so a rate other than 1.0 is sought again even at the start.
    if (preroll != GST_STATE_CHANGE_SUCCESS || (m_positionMs <= 0 && m_rate == 1.0)) return;
    if (!seekAtRate(m_positionMs)) trace("media: seek back to %d ms refused after loading afresh", m_positionMs);
}

std::vector<std::string> GstMediaWindow::elementFactories() const
{
    std::vector<std::string> names;
    if (!m_pipeline) return names;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_pipeline.get()));
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(it, &item)) {
        case GST_ITERATOR_OK: {
            // The element belongs to its bin; we hold it only while reading its factory's name.
            auto element = GstRef<GstElement>::borrow(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
            if (GstElementFactory* factory = gst_element_get_factory(element.get()))
                names.emplace_back(GST_OBJECT_NAME(factory));
            break;
        }
        case GST_ITERATOR_RESYNC:
            names.clear();
            gst_iterator_resync(it);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE: done = true; break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
}

void GstMediaWindow::setTimeFormat(const std::string& format)
{
    if (strcasecmp(format.c_str(), "ms") != 0)
        trace("media: time format \"%s\" is not known; positions stay in ms", format.c_str());
}

std::int32_t GstMediaWindow::lengthMs()
{
    handlePending();
    // A stream without a length in its header gets one once the parser has seen enough of it;
    // a duration-changed message says so, but asking costs little and misses nothing.
    if (m_lengthMs == 0 && playable()) updateLength();
    return m_lengthMs;
}

bool GstMediaWindow::atEnd()
{
    handlePending();
    return m_atEnd;
}

bool GstMediaWindow::failedOnItsOwn()
{
    handlePending();
    return m_opened && m_failed && !m_outputLost;
}

bool GstMediaWindow::lostItsOutput()
{
    handlePending();
    return m_opened && m_failed && m_outputLost;
}

std::string GstMediaWindow::errorText()
{
    handlePending();
    if (playable()) return {};
    return m_lastError.empty() ? std::string("the medium could not be opened") : m_lastError;
}

std::int32_t GstMediaWindow::positionMs()
{
    handlePending();
    if (playable() && m_wanted == Wanted::playing && m_actual == GST_STATE_PLAYING) {
        std::int32_t now = 0;
        if (queryPositionMs(&now)) m_positionMs = now;
    }
    return m_positionMs;
}

void GstMediaWindow::setVolume(int level)
{
    m_volumeLevel = std::clamp(level, 0, kMaxVolumeLevel);
    if (m_pipeline) g_object_set(m_pipeline.get(), "volume", m_volumeLevel / 1000.0, nullptr);
}

// A new rate takes effect by a flushing seek to where the sound is now: what is queued at the old
// rate is dropped, so the change is heard at once, and the position stays the medium's own time.
void GstMediaWindow::setRate(double rate)
{
    handlePending();
    if (!m_canChangeRate || !(rate == rate)) return;  // no tempo filter, or not a number
    rate = std::clamp(rate, kMinRate, kMaxRate);
    if (rate == m_rate) return;
    m_rate = rate;
    trace("media: rate %.2f", m_rate);
    seekHereForChange("rate");
}

void GstMediaWindow::setPitch(int semitones)
{
    handlePending();
    if (!m_tempoFilter) return;  // only our own filter shifts the pitch
    semitones = std::clamp(semitones, kMinPitch, kMaxPitch);
    if (semitones == m_pitch) return;
    m_pitch = semitones;
    trace("media: pitch %+d", m_pitch);
    detail::setTempoFilterPitch(m_tempoFilter.get(), std::exp2(m_pitch / 12.0));
    seekHereForChange("pitch");
}

void GstMediaWindow::seekHereForChange(const char* what)
{
    // A failed window takes the change with it when the next play() loads it afresh; one at its
    // end takes it with the seek that moves it from there.
    if (!playable() || m_atEnd) return;
    std::int32_t at = m_positionMs;
    if (m_wanted == Wanted::playing && m_actual == GST_STATE_PLAYING) queryPositionMs(&at);
    if (seekAtRate(at))
        m_positionMs = at;
    else
        trace("media: seek for the %s refused at %d ms", what, at);
}

void GstMediaWindow::play()
{
    handlePending();
    if (m_failed && m_opened) reopen();
    if (!playable() || m_wanted == Wanted::playing) return;
    if (m_lengthMs > 0 && m_positionMs >= m_lengthMs) {
        // At the end: nothing left to play, and the end is reached as if played to it, so that
        // whoever waits for the end is not left waiting.
        m_atEnd = true;
        return;
    }
    m_wanted = Wanted::playing;
    trace("media: play from %d ms", m_positionMs);
    if (!m_hasPlayed) {
        m_hasPlayed = true;
        if (std::chrono::steady_clock::now() - m_loadedAt >= kLoadAfreshAfter) prerollAfresh();
        if (!playable()) return;  // loading afresh failed: the error handler has stopped the window
        requestState(GST_STATE_PLAYING);
        return;
    }
    requestState(GST_STATE_PLAYING);
    replaceLostOutput();  // the output has been held since it played
}

void GstMediaWindow::seek(std::int32_t ms)
{
    handlePending();
    std::int32_t target = std::max<std::int32_t>(ms, 0);  // -1, the start marker, is 0 too
    if (m_lengthMs > 0) target = std::min(target, m_lengthMs);
    if (m_failed && m_opened) {
        m_positionMs = target;  // where the medium loaded afresh by the next play() starts
        m_atEnd = false;
        return;
    }
    if (!playable()) return;
    if (m_wanted == Wanted::playing) holdAtCurrentPosition();
    m_wanted = Wanted::stopped;
    m_atEnd = false;
    if (seekAtRate(target))
        m_positionMs = target;
    else
        trace("media: seek to %d ms refused; the position stays at %d ms", target, m_positionMs);
}

void GstMediaWindow::stop()
{
    handlePending();
    if (!playable()) return;
    if (m_wanted == Wanted::playing) holdAtCurrentPosition();
    m_wanted = Wanted::stopped;
}

void GstMediaWindow::pause()
{
    handlePending();
    if (!playable() || m_wanted != Wanted::playing) return;
    holdAtCurrentPosition();
    m_wanted = Wanted::paused;
}

void GstMediaWindow::resume()
{
    handlePending();
    if (!playable() || m_wanted != Wanted::paused) return;
    m_wanted = Wanted::playing;
    requestState(GST_STATE_PLAYING);
    replaceLostOutput();
}

PlayState GstMediaWindow::playState()
{
    handlePending();
    if (!playable()) return PlayState::stopped;
    switch (m_wanted) {
    case Wanted::playing: return PlayState::playing;
    case Wanted::paused: return PlayState::paused;
    case Wanted::stopped: break;
    }
    return PlayState::stopped;
}

MediaTags GstMediaWindow::tags()
{
    handlePending();
    return m_tags;
}

void GstMediaWindow::close()
{
    release();
}

}  // namespace platform::media::detail
