#pragma once
// A band-limited resampler of interleaved 16-bit frames by any ratio, which may change as it
// runs: the live pitch shift plays a stretched sound back shorter (or longer) by the ratio it
// was stretched, so that the tempo is kept and every frequency moves by that ratio.
//
// Output frame j is the input's band-limited value at input position t_j, with t_0 = 0 and
// t_{j+1} = t_j + step: a windowed sinc (Kaiser, kZeroCrossings zero crossings a side) read from
// a table of kPhases phases a frame, linearly between them, and normalised to unit gain at each
// position. Above a step of 1 the cut-off moves down with it (1 / step of the input's band), so
// nothing above the output's band folds back into it. At step 1 on whole positions the input is
// copied as it is. The input before its first frame, and after its end once Finish was called,
// is silence.
//
// Pure: no file, no thread, no global state. Memory: the table (up to 80 KiB) and a few
// thousand frames of input.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CResampler {
public:
    static constexpr int kZeroCrossings = 24;
    static constexpr int kPhases = 256;
    static constexpr double kMinStep = 0.25;
    static constexpr double kMaxStep = 4.0;

    explicit CResampler(int channels);

    // Input frames per output frame (2.0: half as many frames out, each frequency twice as high
    // when played at the input's rate), kMinStep … kMaxStep; taken from the next output frame on.
    void SetStep(double step);
    double Step() const { return m_step; }

    // Input: whole frames.
    void Put(std::span<const std::int16_t> samples);
    // Output ready now, whole frames, at most samples.size(); returns the samples written.
    std::size_t Take(std::span<std::int16_t> samples);
    std::size_t ReadyFrames() const;
    // The input has ended: the output frames whose positions lie before its end become ready.
    void Finish();
    // Forgets every frame; the next Put starts at position 0 again. The step is kept.
    void Reset();
    // Input frames held back for the future half of the filter, at the current step.
    std::int64_t LatencyFrames() const { return m_reach; }

private:
    void BuildTable();
    bool IsReady(std::int64_t index) const;
    // The output frame at m_index + m_fraction into `out` (m_channels samples).
    void Compute(std::int16_t* out);
    void Advance();
    void DropConsumed();

    int m_channels;
    double m_step = 1.0;
    double m_scale = 1.0;          // cut-off as a part of the input's band: min(1, 1 / step)
    int m_reach = kZeroCrossings;  // the filter's half-width in input frames, rounded up
    std::vector<float> m_table;    // the kernel from 0 to its reach, kPhases / m_scale points a frame
    double m_tableStep = kPhases;  // table points per input frame
    std::vector<float> m_weights;  // one output frame's weights, by input frame
    std::vector<float> m_sums;     // one output frame's sums, by channel
    std::vector<float> m_input;    // input frames from m_first on, interleaved
    std::int64_t m_first = 0;      // index of m_input's first frame
    std::int64_t m_received = 0;   // input frames put since the reset
    bool m_finished = false;
    std::int64_t m_index = 0;  // the next output frame's position: whole part
    double m_fraction = 0.0;   // and fraction, 0 <= m_fraction < 1
};
