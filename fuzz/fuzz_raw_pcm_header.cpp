// Fuzzes how the window reads a file named as raw PCM that may begin with a RIFF WAVE header,
// from the file as Play opens it: any bytes are exactly one of a header of 16-bit PCM (its sound
// inside the file, a format Play either plays or refuses with its box), a WAV file of another
// format, a header that cannot be read, or raw samples. Then, as Play does with a header, the
// length, the seconds and the load of its sound data, which must all be there.

#include "shell/RawPcmHeader.h"
#include "shell/RawPcmLength.h"
#include "wave/Wave.h"

#include "platform/mm/file_error.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// One file for the whole run, rewritten for every input: no disk, no leftovers.
int memoryFile()
{
    static const int fd = memfd_create("fuzz_raw_pcm_header", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memoryFile();
    check(fd >= 0);
    check(ftruncate(fd, 0) == 0);
    check(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    const std::optional<StretchWaveFormat> header = RawPcmHeader(path);
    const bool otherFormat = IsWaveOfAnotherFormat(path);
    const bool unreadable = HasUnreadableWaveHeader(path);
    check(int(header.has_value()) + int(otherFormat) + int(unreadable) <= 1);
    // Neither RIFF nor its kin: raw samples, whatever follows.
    if (size < 4 || std::memcmp(data, "RIF", 3) != 0) check(!header && !otherFormat);
    if (!header) return 0;

    // A header of 16-bit PCM whose sound lies inside the file.
    check(std::memcmp(data, "RIFF", 4) == 0);
    check(header->Retimable() && header->bitsPerSample == 16);
    check(header->channels >= 1 && header->channels <= 16);
    check(header->samplesPerSec > 0);
    check(header->dataOffset >= 20 && header->dataOffset <= size);
    check(header->dataBytes <= size - header->dataOffset);

    // As the window takes it: the fields show the header's format, and Play either plays it or
    // refuses it with its box, never anything in between.
    const float kHz = static_cast<float>(header->samplesPerSec / 1000.0);
    const std::int64_t lengthUs = RawPcmLengthUs(header->dataBytes, header->channels, 16, header->samplesPerSec);
    check(lengthUs >= 0);
    const long double exactUs =
        static_cast<long double>(header->dataBytes) * 8e6L / (2.0L * 8 * header->channels * header->samplesPerSec);
    check(std::fabs(static_cast<double>(exactUs - static_cast<long double>(lengthUs))) <= 1.0);
    const std::optional<int> seconds =
        RawPcmSeconds(static_cast<std::int64_t>(header->dataBytes), header->channels, 16, kHz);
    if (!seconds) return 0;
    check(RawPcmFieldsFit(header->channels, 16, kHz));
    check(*seconds >= 0);

    CWave wave;
    wave.m_rateKHz = static_cast<int>(kHz);
    wave.m_rateHz = header->samplesPerSec;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = header->channels;
    try {
        wave.LoadPart(path, header->dataOffset, header->dataBytes);
    } catch (const platform::mm::FileError&) {
        __builtin_trap();  // the header's sound is all in the file: nothing may fail
    }
    check(wave.GetNumSamples() == header->dataBytes / 2);
    check(wave.GetFormat().nSamplesPerSec == header->samplesPerSec);
    check(wave.GetFormat().nChannels == header->channels);
    std::uint8_t first[64];
    const std::uint64_t n = std::min<std::uint64_t>(sizeof first, header->dataBytes & ~std::uint64_t(1));
    check(wave.ReadBytes(0, first, n) == n);
    check(std::memcmp(first, data + header->dataOffset, std::size_t(n)) == 0);
    return 0;
}
