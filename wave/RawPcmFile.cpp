/*
 * Moves whole files of samples between disk and memory through a byte buffer, two bytes a sample,
 * so the order on disk does not depend on the machine's own. A failure comes back as false with
 * its text in error.
 */
#include "wave/RawPcmFile.h"

#include "platform/base/byte_order.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

using platform::base::getLeSample16;
using platform::base::putLeSample16;

namespace {

// Reads errno, so it has to be called straight after the failing step.
std::string CannotUse(const std::string& path)
{
    return "'" + path + "': " + std::strerror(errno);
}

}  // namespace

bool ReadPcm16File(const std::string& path, std::vector<std::int16_t>& samples, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = CannotUse(path);
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "'" + path + "': read error";
        return false;
    }
    // Halving drops an odd last byte: 5 bytes give 2 samples. An empty file gives none and still
    // succeeds.
    samples.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = getLeSample16(&bytes[2 * i]);
    return true;
}

bool WritePcm16File(const std::string& path, const std::vector<std::int16_t>& samples, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = CannotUse(path);
        return false;
    }
    std::vector<unsigned char> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        putLeSample16(&bytes[2 * i], samples[i]);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested
    // afterwards.
    out.close();
    if (!out) {
        error = CannotUse(path);
        return false;
    }
    return true;
}

// The extension stays: "a.wav" becomes "a.wavx2.pcm".
std::string StretchedPath(const std::string& path)
{
    return path + "x2.pcm";
}
