#pragma once
// What the wave-out player queues when the sound is re-timed or pitched live, or loops: the
// wave's 16-bit frames read on from a frame (round the loop, whose seam is cross-faded), through
// the splice engine at the tempo, into the player's own chunks; and, for the position, the wave
// frame that each output frame came from. The pitch is the engine's (TempoPitchEngine.h): the
// tempo is kept and every frequency moves by the ratio.
//
// Threads: none of its own. The player owns it and calls it under its lock, on the window
// thread (Play, a change of the settings) or on the wave service's notice thread (refills).

#include "wave/TempoPitchEngine.h"
#include "wave/Wave.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A stretch of the wave played again and again: frames [fromFrame, toFrame).
struct WaveLoop {
    std::int64_t fromFrame = 0;
    std::int64_t toFrame = 0;
    bool IsSet() const { return toFrame > fromFrame; }
    bool operator==(const WaveLoop&) const = default;
};

// How the player plays its wave: the tempo (1.0 the wave's own; 2.0 twice as fast, the pitch
// kept), the pitch in semitones (the tempo kept) and the loop. The plain settings play the
// wave's own bytes.
struct WaveLiveSettings {
    double rate = 1.0;
    WaveLoop loop;
    int semitones = 0;
    bool IsPlain() const { return rate == 1.0 && semitones == 0 && !loop.IsSet(); }
    bool operator==(const WaveLiveSettings&) const = default;
};

// The cross-fade of the loop's seam: the sound at the loop's end fades into the sound at its
// start over this long (a jump without one clicks; a longer one blurs the seam's rhythm).
inline constexpr int kLoopSeamMs = 10;
// How far the loop's start may move, either way, to where it continues most like its end does:
// more than half the period of a low voice (100 Hz), so that a tone meets itself in phase and
// its level does not dip at the seam. The loop is then this much longer or shorter at most.
inline constexpr int kLoopAlignMs = 6;

// Which wave frame is heard at each output frame of one feed: `startFrame` at output frame 0,
// then `rate` wave frames per output frame, round the loop (whose start the seam may have moved
// by up to kLoopAlignMs). Exact to the engine's timing: its output frame y continues the input at
// y × rate within a few milliseconds, and the frames it holds back (its latency) are counted by
// the device's played position, which counts output frames as they are heard.
struct WaveFeedMap {
    std::int64_t startFrame = 0;
    double rate = 1.0;
    WaveLoop loop;
    // The wave frame that input frame `inputFrame` of the feed (counted from its start) reads.
    std::int64_t WaveFrameOfInput(std::int64_t inputFrame) const;
    std::int64_t WaveFrameAt(std::int64_t outputFrame) const;
};

class CWaveFeed {
public:
    // Frames of `channels` interleaved 16-bit samples at `rateHz`, read on from `startFrame`.
    CWaveFeed(int channels, int rateHz, const WaveLiveSettings& settings, std::int64_t startFrame);

    // Fills `out` with the next output frames, reading bytes [0, endByte) of `wave`. The
    // samples written: whole frames, fewer than asked only at the end of the sound.
    std::size_t Fill(const CWave& wave, std::uint64_t endByte, std::span<std::int16_t> out);
    // Everything was handed out: the input reached the wave's end (a loop never does) and the
    // engine gave out what it held.
    bool AtEnd() const { return m_done; }
    // The wave gave fewer bytes than it should (its file was cut short): the input ended there.
    bool WasCut() const { return m_cut; }
    const WaveFeedMap& Map() const { return m_map; }

private:
    // Up to `frames` frames of the input (round the loop) into `to`; the frames read, 0 at the
    // wave's end.
    std::size_t ReadInput(const CWave& wave, std::int64_t total, std::int16_t* to, std::size_t frames);
    // Frames [from, from + frames) of the wave into `to`; false (the input ends) when cut short.
    bool ReadFrames(const CWave& wave, std::int64_t from, std::int16_t* to, std::int64_t frames);
    // Places the loop's seam in a wave of `total` frames and reads its two stretches; false
    // when the wave was cut short.
    bool PlaceSeam(const CWave& wave, std::int64_t total);

    // The seam of the loop: the frames from `from` on fade into those from `into` on over
    // `frames`, and the input goes on at into + frames.
    struct Seam {
        std::int64_t from = 0;
        std::int64_t into = 0;
        std::int64_t frames = 0;
    };

    const int m_channels;
    const int m_seamFrames;  // the seam's cross-fade, in frames (kLoopSeamMs)
    WaveFeedMap m_map;
    std::int64_t m_readFrame;   // the wave frame the input goes on with
    bool m_inputEnded = false;  // the input reached the wave's end
    bool m_done = false;        // ... and everything the engine held was handed out
    bool m_cut = false;
    std::optional<CTempoPitchEngine> m_engine;  // none at the wave's own tempo and pitch
    std::vector<std::int16_t> m_input;          // one block of input on its way to the engine
    // The seam, placed when the input first comes to it, and its two stretches: the loop's end
    // and its start.
    bool m_seamPlaced = false;
    Seam m_seam;
    std::vector<std::int16_t> m_seamLeaving;
    std::vector<std::int16_t> m_seamComing;
};
