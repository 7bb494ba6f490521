#pragma once
// The input of a run as a window that moves forward over its source, for both forms: the frames
// a step asks for are read as they are asked for and let go once behind it, so the memory is the
// window's whatever the length.

#include "wave/StretchTypes.h"

#include <cstdint>
#include <vector>

// Where the input ends, the two rules of a run.
enum class StretchInputEnd {
    // At the run's N frames, known before it starts: the source is read no further, and frames
    // from N on, or from where a source that ends early stops, are silence.
    AtLength,
    // Where the source ends, known once it gives no more (a medium decoded as it goes); a piece of
    // a frame there is left out.
    AtSourceEnd,
};

// The input frames [m_first, m_first + frames held) at m_data[m_lo …], zeros past the end. Frames
// are asked for in ascending order. Used by the run's thread only.
class CStretchInputWindow {
public:
    // `frames`: N for AtLength (ignored for AtSourceEnd, which reads up to kStretchMaxInputSamples
    // and a window more, enough to tell an input too long). Holds up to `capacityFrames` frames.
    CStretchInputWindow(CStretchSource& source, int channels, StretchInputEnd end, std::int64_t frames,
                        std::int64_t capacityFrames);

    // Frames [from, to) (to − from at most the capacity); frames before `from` are let go, and
    // those past what is held and before `from` passed over in the source.
    const std::int16_t* Frames(std::int64_t from, std::int64_t to);

    // Whether the source gave no more, and the whole frames it gave (or passed over) by then:
    // of a source read to its end, its length N.
    bool Ended() const { return m_ended; }
    std::int64_t FramesRead() const { return m_read / m_channels; }

private:
    void End();

    CStretchSource& m_source;
    int m_channels;
    std::int64_t m_limit;     // samples the source is read for
    std::int64_t m_read = 0;  // samples read or passed over
    bool m_ended = false;     // the source gave no more
    std::vector<std::int16_t> m_data;
    std::int64_t m_first = 0;  // frame at m_data[m_lo]
    std::size_t m_lo = 0;
    std::size_t m_samples = 0;  // samples held from m_lo on (a piece of a frame at the end)
};
