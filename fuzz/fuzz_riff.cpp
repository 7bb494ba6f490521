// Fuzzes the RIFF reader with arbitrary bytes:
// 1. the walk the sound file makes (RIFF "WAVE", "fmt ", its record, ascend, "data", the samples);
// 2. a walk of every chunk, nested RIFF and LIST ones included, checking where descend and
//    ascend leave the position;
// both over a memory view and over a real file holding the same bytes, whose answers must agree.

#include "platform/mm/riff.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace platform::mm;

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

std::int64_t tell(HMMIO h)
{
    return mmioSeek(h, 0, MMIO_SEEK_CUR);
}

// A record of everything a walk saw, to compare the two kinds of handle.
struct Trace {
    std::vector<std::int64_t> values;
    void add(std::int64_t v) { values.push_back(v); }
};

void soundFileWalk(HMMIO h, Trace& t)
{
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    const MMRESULT r = mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF);
    t.add(r);
    if (r != 0) return;
    check(riff.ckid == FOURCC_RIFF && tell(h) == std::int64_t(riff.dwDataOffset) + 4);
    MMCKINFO sub{};
    sub.ckid = mmioFOURCC('f', 'm', 't', ' ');
    const MMRESULT f = mmioDescend(h, &sub, &riff, MMIO_FINDCHUNK);
    t.add(f);
    if (f != 0) return;
    unsigned char format[18] = {};
    const std::int32_t want = sub.cksize < 18 ? std::int32_t(sub.cksize) : 18;
    const std::int32_t got = mmioRead(h, format, want);
    check(got >= 0 && got <= want);
    t.add(got);
    for (unsigned char b : format)
        t.add(b);
    t.add(mmioAscend(h, &sub, 0));
    sub.ckid = mmioFOURCC('d', 'a', 't', 'a');
    const MMRESULT d = mmioDescend(h, &sub, &riff, MMIO_FINDCHUNK);
    t.add(d);
    if (d != 0) return;
    unsigned char block[2000];
    for (;;) {
        const std::int32_t n = mmioRead(h, block, sizeof block);
        check(n >= 0 && n <= std::int32_t(sizeof block));
        t.add(n);
        if (n == 0) break;
        t.add(block[0] + 256 * block[n - 1]);
    }
}

void chunkWalk(HMMIO h, const MMCKINFO* parent, int depth, Trace& t)
{
    for (int count = 0; count < 64; ++count) {
        MMCKINFO ck{};
        const std::int64_t before = tell(h);
        const MMRESULT r = mmioDescend(h, &ck, parent, 0);
        t.add(r);
        if (r != 0) {
            check(r == MMIOERR_CHUNKNOTFOUND);
            return;
        }
        check(std::int64_t(ck.dwDataOffset) == before + 8);
        const bool group = ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST;
        check(tell(h) == std::int64_t(ck.dwDataOffset) + (group ? 4 : 0));
        t.add(ck.ckid);
        t.add(ck.cksize);
        t.add(ck.fccType);
        if (group && depth < 8) chunkWalk(h, &ck, depth + 1, t);
        const MMRESULT a = mmioAscend(h, &ck, 0);
        t.add(a);
        if (a != 0) {
            check(a == MMIOERR_CANNOTSEEK);
            return;
        }
        check(tell(h) == std::int64_t(ck.dwDataOffset) + ck.cksize + (ck.cksize & 1));
    }
}

void walkAll(HMMIO h, Trace& t)
{
    soundFileWalk(h, t);
    check(mmioSeek(h, 0, MMIO_SEEK_SET) == 0);
    chunkWalk(h, nullptr, 0, t);
}

// One file for the whole run, in memory, rewritten for every input.
int scratchFile()
{
    static const int fd = [] {
        const int f = ::memfd_create("fuzz_riff", MFD_CLOEXEC);
        check(f >= 0);
        return f;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Trace fromMemory;
    HMMIO m = mmioOpenMemory(data, size);
    check(m != nullptr);
    walkAll(m, fromMemory);
    check(mmioClose(m) == 0);

    const int fd = scratchFile();
    check(::ftruncate(fd, 0) == 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, off_t(done));
        check(n > 0);
        done += std::size_t(n);
    }
    Trace fromFile;
    HMMIO f = mmioOpen("/proc/self/fd/" + std::to_string(fd), MMIO_READ);
    check(f != nullptr);
    walkAll(f, fromFile);
    check(mmioClose(f) == 0);

    check(fromMemory.values == fromFile.values);
    return 0;
}
