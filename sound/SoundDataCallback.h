#pragma once
// The data callback of the sound threads. Recording: receives a filled buffer to consume.
// Playback: receives an empty buffer to fill and sets its m_length to the bytes it put there
// (0 or less: no data left). Runs on the sound thread (and, for the first three playback
// fills, on the thread that calls Start). `owner` is the pointer registered with it.

class CBuffer;

using SoundDataCallback = void (*)(CBuffer* buffer, void* owner);
