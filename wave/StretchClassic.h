#pragma once
// The classic form of the speed change (StretchForm::Classic), the player's original: input
// frames of 2048 samples are taken every 256 samples and laid out every 256 × factor samples;
// each frame is moved by up to ±L samples to where its mirrored search finds it correlates best
// with the output already built (StretchKernel.h) and cross-faded into it. Every single- and
// double-precision step is the one the player has always used, so a file re-timed twice, or on
// another machine, is the same file.
//
// Over a whole buffer or as the frames move forward over a stream (the input read and the output
// written in windows of a few thousand frames, the same samples to the bit whatever sizes the
// source hands out). Frames hold C interleaved channels: the steps, the search width and the fade
// are counted in frames, the correlation sums the products of all channels and the cross-fade runs
// in each channel with the frame's weights; the player reads a file as one stream of samples, C = 1.
// Stretch.h chooses the form; these run it. OutOfMemory is thrown as std::bad_alloc; the source's
// and the sink's exceptions pass through.

#include "wave/StretchTypes.h"

#include <cstdint>
#include <span>
#include <vector>

// Input frames kept at once besides the frame's own window, and so the output frames: each read
// of the source asks for up to this many frames. Larger blocks mean fewer calls and the same
// result; 16,384 stereo frames are 64 KiB.
inline constexpr int kStretchStreamBlockFrames = 16384;

// The output samples skip … skip + count − 1 of `layout` (PlanStretch's, one channel) over
// `input`, into `samples`. Memory besides the input: about (2 + 4 × factor) × N bytes.
StretchStatus StretchClassicPcm16(std::span<const std::int16_t> input, const StretchLayout& layout,
                                  const StretchOptions& options, std::vector<std::int16_t>& samples);

// The same from `source` (N frames of options.channels) to `sink`, the frames moving forward.
// Memory: about (2 × block + 4 × 2048) × C × 2 bytes, whatever the length.
StretchStatus StretchClassicStream(const StretchLayout& layout, CStretchSource& source, CStretchSink& sink,
                                   const StretchOptions& options);

// Over everything `source` holds from its start, its length known when it ends; fills `layout`
// with that of its N frames then.
StretchStatus StretchClassicToEnd(float factor, CStretchSource& source, CStretchSink& sink, std::int64_t expectedFrames,
                                  const StretchOptions& options, StretchLayout& layout);
