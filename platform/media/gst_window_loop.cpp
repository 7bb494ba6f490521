// The media window's loop: a stretch of the medium played again and again. The seek into the
// loop is a segment seek that ends at the loop's end; there the pipeline posts segment-done
// instead of playing on, and a seek to the loop's start without a flush follows it: what the
// sink holds plays out while the start is decoded, so the sound goes on without a gap.

#include "platform/media/detail/gst_window.h"
#include "platform/trace/trace.h"

#include <algorithm>

namespace platform::media::detail {

void GstMediaWindow::setLoop(std::int32_t fromMs, std::int32_t toMs)
{
    handlePending();
    fromMs = std::max<std::int32_t>(fromMs, 0);
    if (m_lengthMs > 0) toMs = std::min(toMs, m_lengthMs);
    if (toMs <= fromMs) fromMs = toMs = 0;
    if (fromMs == m_loopFromMs && toMs == m_loopToMs) return;
    m_loopFromMs = fromMs;
    m_loopToMs = toMs;
    trace("media: loop %d..%d ms", m_loopFromMs, m_loopToMs);
    // The segment playing now ends where it did: a seek from where the sound is gives it the
    // loop's end, or none. A loop marked behind the sound plays from its start at once.
    if (!playable() || m_atEnd) return;
    std::int32_t at = m_positionMs;
    if (m_wanted == Wanted::playing && m_actual == GST_STATE_PLAYING) queryPositionMs(&at);
    if (m_loopToMs > m_loopFromMs && at >= m_loopToMs) at = m_loopFromMs;
    if (seekAtRate(at))
        m_positionMs = at;
    else
        trace("media: seek for the loop refused at %d ms", at);
}

void GstMediaWindow::onSegmentDone(GstMessage* message)
{
    if (!m_pipeline) return;
    GstFormat format = GST_FORMAT_UNDEFINED;
    gint64 position = 0;
    gst_message_parse_segment_done(message, &format, &position);
    if (m_loopToMs > m_loopFromMs) {
        const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_SEGMENT | GST_SEEK_FLAG_ACCURATE);
        if (gst_element_seek(m_pipeline.get(), m_rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                             static_cast<gint64>(m_loopFromMs) * GST_MSECOND, GST_SEEK_TYPE_SET,
                             static_cast<gint64>(m_loopToMs) * GST_MSECOND))
            return;
        trace("media: seek back to the loop's start refused");
    }
    // The loop was cleared after its segment began (or its seek was refused): play on from there.
    const std::int32_t at =
        format == GST_FORMAT_TIME && position >= 0 ? static_cast<std::int32_t>(position / GST_MSECOND) : m_loopToMs;
    if (seekAtRate(at)) m_positionMs = at;
}

}  // namespace platform::media::detail
