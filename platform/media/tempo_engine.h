#pragma once
// The re-timing that a media window's sound goes through when it plays at another tempo or
// pitch. The program hands in the engine (its own re-timing, which this layer does not know)
// through a factory; the windows' GStreamer filter runs one engine per stream. Without a factory
// the windows play at their own tempo and pitch only.
//
// An engine works on interleaved signed 16-bit frames of the channels and rate it was made for.
// It is used by one thread at a time (a stream's thread), never by two at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform::media {

class TempoEngine {
public:
    virtual ~TempoEngine() = default;
    // Output length over input length (1 / tempo): 0.125 … 8.0. Taken at the engine's next
    // decision, so a change is heard within a few milliseconds of output.
    virtual void setFactor(double factor) = 0;
    // The pitch as a ratio of frequencies (2^(semitones / 12)), 0.5 … 2.0, with the length kept.
    virtual void setPitch(double ratio) = 0;
    // Input: whole frames.
    virtual void put(std::span<const std::int16_t> samples) = 0;
    // Output ready now, whole frames, at most samples.size(); returns the samples written.
    virtual std::size_t take(std::span<std::int16_t> samples) = 0;
    virtual std::size_t readyFrames() const = 0;
    // The input has ended: what is held back is made ready.
    virtual void finish() = 0;
    // Forgets every frame (a seek): the next put starts a new stream.
    virtual void reset() = 0;
    // How many frames the engine holds back behind its input at most: its latency.
    virtual std::int64_t latencyFrames() const = 0;
};

// Makes an engine for `channels` interleaved channels at `rateHz`; null when it cannot.
using TempoEngineFactory = std::function<std::unique_ptr<TempoEngine>(int channels, int rateHz)>;

// Installs the factory of every window opened from now on (an empty one: none). Any thread;
// streams that run already keep their engines.
void setTempoEngineFactory(TempoEngineFactory factory);
// Whether a factory is installed.
bool hasTempoEngineFactory();
// An engine from the installed factory; null without one or when the factory gives none.
std::unique_ptr<TempoEngine> makeTempoEngine(int channels, int rateHz);

}  // namespace platform::media
