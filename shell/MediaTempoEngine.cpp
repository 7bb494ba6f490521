/*
 * Adapts CTempoPitchEngine to the TempoEngine interface of the media windows. Installing registers
 * the factory, and an engine made by it forwards each call directly to the one it wraps.
 */
#include "shell/MediaTempoEngine.h"

#include "wave/TempoPitchEngine.h"

#include <stdexcept>

namespace {

class CMediaTempoEngine final : public platform::media::TempoEngine {
public:
    CMediaTempoEngine(int channels, int rateHz) : m_engine(channels, rateHz) {}

    void setFactor(double factor) override { m_engine.SetFactor(factor); }
    void setPitch(double ratio) override { m_engine.SetPitch(ratio); }
    void put(std::span<const std::int16_t> samples) override { m_engine.Put(samples); }
    std::size_t take(std::span<std::int16_t> samples) override { return m_engine.Take(samples); }
    std::size_t readyFrames() const override { return m_engine.ReadyFrames(); }
    void finish() override { m_engine.Finish(); }
    void reset() override { m_engine.Reset(); }
    std::int64_t latencyFrames() const override { return m_engine.MaxLatencyFrames(); }

private:
    // Held by value, so each adapter has its own engine state, and a throw from its constructor
    // leaves through make_unique.
    CTempoPitchEngine m_engine;
};

}  // namespace

std::unique_ptr<platform::media::TempoEngine> MakeMediaTempoEngine(int channels, int rateHz)
{
    // Turns only the refusal of arguments into null; other exceptions, such as std::bad_alloc,
    // still reach the caller.
    try {
        return std::make_unique<CMediaTempoEngine>(channels, rateHz);
    } catch (const std::invalid_argument&) {
        return nullptr;  // channels or a rate the engine does not take: the window plays at 1.0
    }
}

void InstallMediaTempoEngine()
{
    // Passes just the function's address; no engine is built here.
    platform::media::setTempoEngineFactory(&MakeMediaTempoEngine);
}
