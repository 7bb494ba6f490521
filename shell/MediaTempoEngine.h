#pragma once
// The media windows' re-timing: the player's own splicing form of the speed change, with the
// pitch shift, as the windows' GStreamer filter runs it on the stream (platform/media's
// TempoEngine). Installed by the start-up, so that what is heard live at a tempo is what SI and SD
// write at it.

#include "platform/media/tempo_engine.h"

#include <memory>

// An engine for `channels` interleaved channels at `rateHz`; null outside what the splicing
// engine takes (1 to 16 channels, a rate above 0).
std::unique_ptr<platform::media::TempoEngine> MakeMediaTempoEngine(int channels, int rateHz);

// Makes it the engine of every media window opened from now on.
void InstallMediaTempoEngine();
