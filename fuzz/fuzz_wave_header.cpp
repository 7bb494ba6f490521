// Fuzzes the speed change's reading of a RIFF WAVE header with any bytes: whatever the chunks
// claim, the samples it finds lie inside the file, and a header it cannot read says why.

#include "wave/StretchWaveHeader.h"

#include <cstdint>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const StretchWaveHeader header = ParseStretchWaveHeader(
        [&](std::uint64_t offset, unsigned char* to, std::size_t count) {
            if (offset > size || count > size - offset) return false;
            std::memcpy(to, data + offset, count);
            return true;
        },
        size);
    switch (header.kind) {
    case StretchWaveHeader::Kind::raw: break;
    case StretchWaveHeader::Kind::wave:
        check(header.format.dataOffset >= 20 && header.format.dataOffset <= size);
        check(header.format.dataBytes <= size - header.format.dataOffset);
        check(std::memcmp(data, "RIFF", 4) == 0);
        break;
    case StretchWaveHeader::Kind::unreadable: check(!header.why.empty()); break;
    }
    return 0;
}
