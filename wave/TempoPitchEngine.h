#pragma once
// The live re-timing with the pitch shift: the splicing engine (SpliceEngine.h) plays the sound
// at a tempo, and a pitch ratio p stretches it p times longer still and resamples it p times
// shorter (Resampler.h), so that every frequency moves by p and the tempo stays.
//
// At pitch 1 the resampler is left out and the samples are the splicing engine's own, which are
// those of the player's SI and SD for the same input and factor. With another pitch the output
// lasts what the tempo alone would give, to the frame: y₀ + (N − t₀) × factor, truncated, as
// the splicing engine's (at a steady factor N × factor).
//
// Used by one thread at a time. Memory: the splicing engine's, the resampler's and one block.

#include "wave/Resampler.h"
#include "wave/SpliceEngine.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CTempoPitchEngine {
public:
    static constexpr double kMinPitch = 0.5;
    static constexpr double kMaxPitch = 2.0;

    // Throws std::invalid_argument as CSpliceEngine does.
    CTempoPitchEngine(int channels, int rateHz, StretchKernelKind kernel = StretchKernelKind::Fast);

    // Output length over input length; together with the pitch held to what the splicing engine
    // takes. Taken at the next decision.
    void SetFactor(double factor);
    // Ratio of the frequencies heard to the input's, kMinPitch … kMaxPitch, the length kept.
    void SetPitch(double ratio);
    double Factor() const { return m_factor; }
    double Pitch() const { return m_pitch; }

    // Interleaved input, whole frames.
    void Put(std::span<const std::int16_t> samples);
    // Ready output, whole frames, at most samples.size(); returns the samples written.
    std::size_t Take(std::span<std::int16_t> samples);
    std::size_t ReadyFrames() const;
    // The input has ended: what is held back becomes ready.
    void Finish();
    // Forgets all input and output; keeps the channels, the rate, the factor and the pitch.
    void Reset();
    // Input frames taken in and not yet given out, now.
    std::int64_t LatencyFrames() const;
    // The most input frames a run holds back (what a player reports as its latency).
    std::int64_t MaxLatencyFrames() const;

private:
    void Pump();
    std::size_t Owed() const;

    int m_channels;
    CSpliceEngine m_splice;
    CResampler m_resampler;
    double m_factor = 1.0;
    double m_pitch = 1.0;
    bool m_resampling = false;     // this run goes through the resampler
    std::int64_t m_put = 0;        // input frames put in this run
    std::int64_t m_anchorPut = 0;  // where the factor last changed: input frames put then,
    double m_anchorOut = 0.0;      // and the output they stand for
    std::int64_t m_ownFrames = 0;  // the output the whole input stands for, once finished
    std::int64_t m_given = 0;      // output frames taken in this run
    bool m_finished = false;
    std::vector<std::int16_t> m_block;  // the splicing engine's output on its way to the resampler
};
