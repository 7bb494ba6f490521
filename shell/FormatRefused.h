#pragma once
// What the window says of a format the sound device does not take, or that a file does not hold:
// the one text for Play, the speed change and a raw PCM file's own header.

inline constexpr const char* kFormatRefused = "Format non support";
