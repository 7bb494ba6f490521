#pragma once
// One sound level for everything the window plays: the media window, and the wave device that
// raw PCM, the speed change's output and the recording's play-back go through.

#include "platform/media/media_window.h"

// `level` as the media window takes it: 0 silent, 1000 normal, above louder. The wave device
// cannot amplify, so levels above 1000 play there as they are.
void SetOutputVolume(platform::media::MediaHandle media, int level);
