/*
 * Measures the level and pitch of the first channel in one pass. Each frame's leading sample is
 * decoded to -1..1; its square feeds the RMS sum, and a step from negative to non-negative marks
 * the start of a period. No frames or an invalid format gives zeros.
 */
#include "platform/audio/pcm_analysis.h"

#include "platform/audio/sample_codec.h"

#include <cmath>

namespace platform::audio {

ToneMeasure measureTone(const std::uint8_t* bytes, std::size_t frames, const PcmFormat& format)
{
    ToneMeasure m;
    if (frames == 0 || !format.isValid()) return m;
    const std::size_t step = format.bytesPerFrame();
    double sum = 0.0;
    double previous = decodeSample(format.bits_per_sample, bytes);
    // Negative means no crossing yet; found positions are above zero, since the search starts at
    // frame 1.
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = decodeSample(format.bits_per_sample, bytes + i * step);
        sum += v * v;
        // With -0.25 at frame 4 and 0.75 at frame 5 the crossing lies at 4.25.
        if (i > 0 && previous < 0.0 && v >= 0.0) {
            // Where the line between the two samples meets zero, for sub-sample precision.
            const double at = static_cast<double>(i - 1) + (-previous) / (v - previous);
            if (firstCrossing < 0.0) firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
        previous = v;
    }
    m.rms = std::sqrt(sum / static_cast<double>(frames));
    if (crossings >= 2) m.frequency_hz = (crossings - 1) * format.rate_hz / (lastCrossing - firstCrossing);
    return m;
}

}  // namespace platform::audio
