#pragma once
// Where the splicing form (SpliceEngine.h) continues at each decision: on from where the output
// stands, or from a splice. Everything that decides the sound of a splice is here; the engine
// around it holds the input, keeps the timing and writes the output.
//
// With q the input frame the output would continue with and t where the timing wants the input
// to be, the drift q − t grows at factors above 1 (the output copies faster than the timing moves)
// and falls below 1. While it is within the factor's slack (SpliceSlackAt: half a sequence's drift,
// the sequence longer at larger factors) the output copies on from q. Past it, the decision looks
// at every input position x within reach of the slack's far side, t − slack above 1 and t + slack
// below, so that the next sequence is copied whole before the drift is past the slack again, and
// takes the one whose `fade` frames correlate best, normalised by their energy, with the `fade`
// frames that would have come next (the correlation of the channels' mean, or where the channels
// cancel in it the sum of each channel's, exact in 64-bit integers; ties go to the smaller x;
// after a silent continuation, the x nearest the far side).
//
// A splice from q to x plays the input between them twice (x < q) or not at all (x > q), and
// fades the frames after them. So a splice whose span [min(q, x), max(q, x) + fade) holds an onset
// (a block with kSpliceOnsetRise times the energy of each of the kSpliceOnsetHistory before it,
// above a floor) or the blocks just around one is not taken: the decision takes the best position
// whose span holds none, or a shorter splice toward it that stops before the onset, or, when there
// is none, copies on and splices later, unless the drift has reached the wait. Every attack is then
// copied once and whole. And an attack that the next step would copy more than kSpliceOnTimeMs off
// its time is put on time by a splice just before it, so that the timing strays between attacks,
// in the sound that lasts, and not at them.

#include "wave/SpliceTunables.h"
#include "wave/StretchKernel.h"

#include <cstdint>
#include <span>
#include <vector>

// The input frames a decision may read: frame f's samples start at data + (f − first) × channels.
struct SpliceInputView {
    const std::int16_t* data = nullptr;
    std::int64_t first = 0;
    int channels = 1;
    const std::int16_t* Frame(std::int64_t f) const { return data + std::size_t(f - first) * std::size_t(channels); }
};

// One engine's decisions and their scratch buffers; used by the engine's thread only.
class CSpliceChoice {
public:
    CSpliceChoice(const SpliceFrames& frames, int channels, CStretchKernel& kernel);

    // The input frame the output continues from, q or a splice's position. `input` holds frames
    // t − frames.lowest … t + frames.highest; `next` the `fade` frames from q; `last` the input frame
    // from which the rest of the output reaches the input's end exactly and `end` that end, the
    // frames put (both INT64_MAX while the end is not known).
    std::int64_t Place(const SpliceInputView& input, std::int64_t t, std::int64_t q, std::span<const std::int16_t> next,
                       std::int64_t last, std::int64_t end, double factor);

private:
    std::int64_t OnTime(std::int64_t t, std::int64_t q, double factor);
    std::int64_t Shorter(std::int64_t t, std::int64_t q, std::int64_t side);
    std::int64_t Nearest(std::int64_t t, std::int64_t lo, std::int64_t hi) const;
    bool Correlate(std::int64_t lo, std::int64_t hi);
    void AddCorrelation(int lags);
    void Mean(const std::int16_t* frames, int count, std::int16_t* to) const;
    std::int64_t Best(std::int64_t lo, std::int64_t hi, bool clear) const;
    void OnsetBlocks(std::int64_t first, std::int64_t last);
    void Onsets(std::int64_t from, std::int64_t to);
    std::int64_t NextOnset(std::int64_t from, std::int64_t to);
    bool Touches(std::int64_t from, std::int64_t to) const;

    SpliceFrames m_f;
    int m_channels;
    CStretchKernel& m_kernel;
    // Of the decision under way.
    SpliceInputView m_input;
    std::int64_t m_q = 0;
    std::span<const std::int16_t> m_next;
    std::vector<std::int16_t> m_window;   // one channel over the positions and a fade after
    std::vector<std::int16_t> m_pattern;  // one channel of the continuation
    std::vector<std::int64_t> m_channelSums;
    std::vector<std::int64_t> m_sums;    // by position from lo
    std::vector<std::int64_t> m_energy;  // of the fade's frames at each position
    std::vector<std::int64_t> m_blockEnergy;
    std::vector<char> m_onset;  // by block from the first asked for
    std::vector<char> m_near;
    std::vector<int> m_marked;
    std::int64_t m_block0 = 0;
};
