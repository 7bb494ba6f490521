// Fuzzes the raw PCM path from the typed fields to the loaded wave: the three fields (channels,
// bits, kHz) as the window's data exchange parses them, the range check and the length in whole
// seconds, then the raw load of a file holding the rest of the input. Input: the three fields,
// each ended by a newline, then the file's bytes.

#include "shell/RawPcmLength.h"
#include "wave/Wave.h"

#include "platform/mm/file_error.h"
#include "platform/ui/data_exchange.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

using platform::ui::DataExchange;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool nextField(std::string_view& in, std::string& field)
{
    const std::size_t end = in.find('\n');
    if (end == std::string_view::npos) return false;
    field.assign(in.substr(0, end));
    in.remove_prefix(end + 1);
    return true;
}

// The float field as the exchange takes it: a number that parses and fits a float.
bool parseFloatField(const std::string& text, float& value)
{
    double v = 0;
    if (!DataExchange::parseDouble(text, v) || std::fabs(v) > FLT_MAX) return false;
    value = static_cast<float>(v);
    return true;
}

// One file for the whole run, rewritten for every input: no disk, no leftovers.
int memoryFile()
{
    static const int fd = memfd_create("fuzz_raw_fields", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string channelsText, bitsText, kHzText;
    if (!nextField(in, channelsText) || !nextField(in, bitsText) || !nextField(in, kHzText)) return 0;
    int channels = 0, bits = 0;
    float kHz = 0;
    if (!DataExchange::parseInt(channelsText, channels) || !DataExchange::parseInt(bitsText, bits) ||
        !parseFloatField(kHzText, kHz))
        return 0;

    const auto fileBytes = static_cast<std::int32_t>(in.size());
    const std::optional<int> seconds = RawPcmSeconds(fileBytes, channels, bits, kHz);
    if (!seconds) return 0;
    check(RawPcmFieldsFit(channels, bits, kHz));
    check(*seconds >= 0);

    const int fd = memoryFile();
    check(fd >= 0);
    check(ftruncate(fd, 0) == 0);
    check(pwrite(fd, in.data(), in.size(), 0) == static_cast<ssize_t>(in.size()));

    // As Play sets the model: whole kHz, bits and channels, then the raw load.
    CWave wave;
    wave.m_rateKHz = static_cast<int>(kHz);
    wave.m_rateHz = static_cast<std::uint32_t>(std::lround(double(kHz) * 1000.0));
    wave.m_bitsPerSample = bits;
    wave.m_numChannels = channels;
    try {
        wave.Load("/proc/self/fd/" + std::to_string(fd));
    } catch (const platform::mm::FileError&) {
        __builtin_trap();  // the bytes are all there: nothing may fail
    }
    const platform::mm::WAVEFORMATEX f = wave.GetFormat();
    check(f.nChannels == channels);
    check(f.wBitsPerSample == bits);
    // The rate in Hz is the typed kHz, rounded, not wrapped: it fits the record's 32 bits.
    check(std::fabs(double(f.nSamplesPerSec) - double(kHz) * 1000.0) <= 0.5);
    check(wave.GetNumSamples() == in.size() / 2);
    return 0;
}
