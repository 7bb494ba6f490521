#pragma once
// The splicing form of the speed change as an engine that is fed and drained: the player's SI and
// SD run it over a whole file (StretchSplice.h), the live players over the sound as it plays, and
// both give the same samples for the same input at the same factor.
//
// The output is the input copied as it is, and where the output's timing has drifted from factor
// × the input's, it jumps to the input position near the one the timing wants where the input
// continues most like the output did, with a short cross-fade (SpliceChoice.h decides where).
// Between the splices every sample is the input's own; at factor 1 the output is the input.
//
// Output goes in decisions of one step (11.6 ms) each. At the decision for output frame y the
// timing wants the input at t(y) = t₀ + (y − y₀) / factor, truncated, where (y₀, t₀) is where
// the factor last changed (the start: (0, 0)). A decision runs once the input reaches
// t + frames.highest (about 100 ms at 44.1 kHz; LatencyFrames gives it), or once the input has
// ended. The samples given thus do not depend on how the input is cut into pieces.
//
// Channels are kept apart: the position and the fade are the same for all, each sample is faded in
// its own channel. Memory: the input around the decision (about 30 KiB per channel at 44.1 kHz,
// whatever is fed) and the output made but not yet taken. Used by one thread at a time.

#include "wave/SpliceChoice.h"
#include "wave/SpliceTunables.h"
#include "wave/StretchKernel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The factors the engine takes (output length over input length).
inline constexpr double kSpliceMinFactor = 0.125;
inline constexpr double kSpliceMaxFactor = 8.0;

class CSpliceEngine {
public:
    // channels 1 … kStretchMaxChannels; rateHz > 0: the form's tunables are milliseconds. Throws
    // std::invalid_argument outside them or when `kernel` does not run on this processor.
    CSpliceEngine(int channels, int rateHz, StretchKernelKind kernel = StretchKernelKind::Fast);
    CSpliceEngine(const CSpliceEngine&) = delete;
    CSpliceEngine& operator=(const CSpliceEngine&) = delete;

    // Output length over input length, kSpliceMinFactor … kSpliceMaxFactor (held to them; not a
    // number is ignored); taken at the next decision, the timing counted from there on (a change
    // never jumps back to catch up). The factor starts at 1.
    void SetFactor(double factor);
    double Factor() const;  // the one the next decision takes

    // Appends interleaved input samples (whole frames; a piece of a frame waits for the rest).
    // Ignored after Finish until Reset.
    void Put(std::span<const std::int16_t> samples);
    // Moves up to samples.size() samples (whole frames) of ready output into `samples`; returns how many.
    std::size_t Take(std::span<std::int16_t> samples);
    std::size_t ReadyFrames() const;
    // The input has ended: what it still owes becomes ready (input past its end reads as silence).
    // The output then lasts y₀ + (N − t₀) × factor frames in all, truncated (N frames put): at a
    // steady factor, N × factor.
    void Finish();
    // Forgets all input and output (a seek, a loop's jump): the next Put starts a new sound. Keeps
    // the channels, the rate, the kernel and the factor (a pending one taken now).
    void Reset();
    // Input frames taken in but not yet given out as output, at the current factor (latency to report).
    std::int64_t LatencyFrames() const;

    // For a run from a point of a sound (before the first Put): the output starts at frame
    // `outputFrame` of the sound's re-timed output at the current factor, and the input needed
    // starts at the frame returned; the next Put must begin with that frame.
    std::int64_t StartFrom(std::int64_t outputFrame);
    // Output frames made since the start (taken or ready), and whether Finish was called.
    std::int64_t FramesMade() const { return m_y; }
    bool Finished() const { return m_finished; }
    // The tunables in frames at this engine's rate.
    const SpliceFrames& Frames() const { return m_f; }

private:
    std::int64_t Nominal(std::int64_t outputFrame) const;
    void TakePendingFactor();
    void PlanEnd();
    void RunSteps();
    bool Step();
    void Append(const std::int16_t* samples, std::int64_t frames);
    void Drop(std::int64_t below);
    void Compact();
    SpliceInputView View() const;

    int m_channels;
    SpliceFrames m_f;
    std::unique_ptr<CStretchKernel> m_kernel;
    CSpliceChoice m_choice;
    std::vector<float> m_weights;  // the splice's fade, fade × C

    double m_factor = 1.0;
    double m_pending = 0.0;  // a factor not yet taken, 0 when none
    // Timing: output frames are counted from frame m_origin of the re-timed sound.
    std::int64_t m_origin = 0;
    std::int64_t m_anchorY = 0;  // y₀ and t₀: the output and input frames where the factor changed
    std::int64_t m_anchorT = 0;
    std::int64_t m_y = 0;              // output frames made since the start
    std::int64_t m_q = 0;              // the input frame the output continues with
    std::vector<std::int16_t> m_next;  // the fade's frames the output would continue with, from q
    bool m_finished = false;
    std::int64_t m_end = INT64_MAX;  // output frames owed in all, once finished

    // Input frames [m_first, m_held) at m_in[m_lo …]; frames from m_put on are silence once finished.
    std::vector<std::int16_t> m_in;
    std::size_t m_lo = 0;
    std::int64_t m_first = 0;
    std::int64_t m_held = 0;
    std::int64_t m_put = 0;             // input frames put (or passed over) since the start
    std::vector<std::int16_t> m_carry;  // a piece of a frame put

    // Output made and not yet taken: m_ready[m_readyLo …].
    std::vector<std::int16_t> m_ready;
    std::size_t m_readyLo = 0;
};
