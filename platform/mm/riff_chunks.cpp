// RIFF chunk navigation over the byte I/O: create, descend, ascend.

#include "platform/mm/riff.h"

#include "platform/base/byte_order.h"
#include "platform/mm/riff_file.h"

#include <algorithm>

namespace platform::mm {

namespace {

bool isGroupChunk(FOURCC id)
{
    return id == FOURCC_RIFF || id == FOURCC_LIST;
}

bool writeLe32(HMMIO h, std::uint32_t v)
{
    unsigned char bytes[4];
    base::putLe32(bytes, v);
    return mmioWrite(h, bytes, 4) == 4;
}

bool matches(std::uint32_t flags, const MMCKINFO& wanted, FOURCC id, FOURCC type)
{
    if ((flags & MMIO_FINDCHUNK) != 0) return id == wanted.ckid;
    if ((flags & MMIO_FINDRIFF) != 0) return id == FOURCC_RIFF && type == wanted.fccType;
    if ((flags & MMIO_FINDLIST) != 0) return id == FOURCC_LIST && type == wanted.fccType;
    return true;
}

}  // namespace

MMRESULT mmioCreateChunk(HMMIO h, MMCKINFO* ck, std::uint32_t flags)
{
    if (h == nullptr || ck == nullptr) return MMIOERR_INVALIDHANDLE;
    if (!h->writable) return MMIOERR_CANNOTWRITE;
    const std::int64_t start = h->position;
    if (start + 12 > detail::kMaxRiffFileBytes) return MMIOERR_CANNOTWRITE;
    if ((flags & MMIO_CREATERIFF) != 0)
        ck->ckid = FOURCC_RIFF;
    else if ((flags & MMIO_CREATELIST) != 0)
        ck->ckid = FOURCC_LIST;
    ck->dwDataOffset = static_cast<std::uint32_t>(start + 8);
    ck->dwFlags = MMIO_DIRTY;
    bool ok = writeLe32(h, ck->ckid) && writeLe32(h, ck->cksize);
    if (ok && isGroupChunk(ck->ckid)) ok = writeLe32(h, ck->fccType);
    if (ok) h->openChunks.push_back(start + 8);
    return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, std::uint32_t flags)
{
    if (h == nullptr || ck == nullptr) return MMIOERR_INVALIDHANDLE;
    // Search bound: the end of the parent's data, or no bound (the end of the file stops it).
    const std::int64_t end =
        parent != nullptr ? static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize : INT64_MAX;

    // Every pass moves on by at least one 8-byte header, so the search ends at the end of the
    // file or of the parent whatever sizes the headers claim.
    for (;;) {
        const std::int64_t at = h->position;
        if (at > end - 8 || at + 8 > detail::kMaxRiffFileBytes) return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[8];
        const std::int32_t got = mmioRead(h, header, 8);
        if (got < 0) return MMIOERR_CANNOTREAD;
        if (got < 8) return MMIOERR_CHUNKNOTFOUND;
        const FOURCC id = base::getLe32(header);
        const std::uint32_t size = base::getLe32(header + 4);
        FOURCC type = 0;
        if (isGroupChunk(id)) {
            unsigned char form[4];
            const std::int32_t n = mmioRead(h, form, 4);
            if (n < 0) return MMIOERR_CANNOTREAD;
            if (n < 4) return MMIOERR_CHUNKNOTFOUND;
            type = base::getLe32(form);
        }
        if (matches(flags, *ck, id, type)) {
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = type;
            ck->dwDataOffset = static_cast<std::uint32_t>(at + 8);
            ck->dwFlags = 0;
            return MMSYSERR_NOERROR;
        }
        // Skip the chunk and its pad byte.
        const std::int64_t next = at + 8 + static_cast<std::int64_t>(size) + (size & 1u);
        if (mmioSeek(h, next, MMIO_SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    }
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, std::uint32_t /*flags*/)
{
    if (h == nullptr || ck == nullptr) return MMIOERR_INVALIDHANDLE;
    const std::int64_t dataStart = ck->dwDataOffset;

    if ((ck->dwFlags & MMIO_DIRTY) != 0) {
        // Left from now on: later flushes no longer keep its size.
        std::erase(h->openChunks, dataStart);
        // A chunk created here: its data runs from its data offset to the current position.
        // Flushing first lets a failed write cut the file back before the size is measured, so
        // the size written describes what the file holds.
        MMRESULT result = mmioFlush(h) == MMSYSERR_NOERROR ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
        std::int64_t length = h->position - dataStart;
        if (length < 0 || length > detail::kMaxRiffFileBytes || dataStart < 8) return MMIOERR_CANNOTSEEK;
        if ((length & 1) != 0) {
            const char pad = 0;
            if (mmioWrite(h, &pad, 1) != 1 || mmioFlush(h) != MMSYSERR_NOERROR) {
                result = MMIOERR_CANNOTWRITE;
                length = std::max<std::int64_t>(0, h->position - dataStart);
            }
        }
        const auto size = static_cast<std::uint32_t>(length);
        // Kept sizes may stand in the header whatever ck says: write the true one then.
        if (size != ck->cksize || h->keepChunkSizes) {
            if (mmioSeek(h, dataStart - 4, MMIO_SEEK_SET) < 0 || !writeLe32(h, size)) result = MMIOERR_CANNOTWRITE;
            ck->cksize = size;
        }
        ck->dwFlags &= ~MMIO_DIRTY;
        if (mmioSeek(h, dataStart + length + (length & 1), MMIO_SEEK_SET) < 0 && result == MMSYSERR_NOERROR)
            result = MMIOERR_CANNOTSEEK;
        return result;
    }

    // A chunk read from the file: its data must be there; a missing final pad byte is allowed.
    const std::int64_t dataEnd = dataStart + ck->cksize;
    const std::int64_t length = detail::fileLength(*h);
    if (length < 0 || dataEnd > length) return MMIOERR_CANNOTSEEK;
    if (mmioSeek(h, dataEnd + (ck->cksize & 1u), MMIO_SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    return MMSYSERR_NOERROR;
}

}  // namespace platform::mm
