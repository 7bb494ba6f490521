#pragma once
// The sound of a medium decoded to 16-bit samples, for code that processes it rather than plays
// it (the speed change). A file is decoded from a point on, at the medium's own rate and with
// its own channels, as interleaved frames of `channels` int16 samples in the processor's order.
//
// Threads: a decoder is used by one thread at a time, which may be any thread (not only the
// window thread) and may change between calls; GStreamer decodes on threads of its own and
// hands over at most a few buffers ahead, so memory stays bounded whatever the length.
// cancel() alone may be called from another thread while a read waits.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform::media {

struct DecodedFormat {
    int rateHz = 0;
    int channels = 0;
    std::int64_t durationMs = -1;  // the whole medium's, when the container tells it; else -1
};

// Decoding failed on the way (a broken file, a decoder that gave up). what() says why.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    virtual DecodedFormat format() const = 0;
    // Up to `count` samples (a whole number of frames when count is) into `samples`; blocks until
    // some are decoded. 0 at the end of the sound, or once cancelled. Raises DecodeError.
    virtual std::size_t read(std::int16_t* samples, std::size_t count) = 0;
    // Makes a waiting read, and every later one, return 0. Any thread.
    virtual void cancel() = 0;
};

enum class DecodeOpen {
    ok,
    no_sound,  // the medium has no sound stream
    failed,    // it cannot be read or decoded; the error says why
};

struct DecoderOpening {
    DecodeOpen status = DecodeOpen::failed;
    std::unique_ptr<SoundDecoder> decoder;  // set when ok
    std::string error;                      // when failed: why, in a user's words
};

// Opens `path` and makes it ready to decode from `startMs` on (0: its start; a point past its
// end gives no samples). Blocks until the medium has loaded and the point is reached: tens of ms
// for a local file, a few seconds at most.
DecoderOpening openSoundDecoder(const std::string& path, std::int64_t startMs);

}  // namespace platform::media
