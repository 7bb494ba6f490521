#pragma once
// Multimedia file I/O: a file opened for buffered writing or for reading, with RIFF chunk
// navigation (create, descend, ascend) on top.
//
// Contract:
// - A handle is used by one thread at a time; different handles are independent.
// - mmioWrite with MMIO_ALLOCBUF gathers bytes in an 8 KiB buffer; the bytes reach the file when
//   the buffer fills, on a seek, read, flush or close. A write that cannot be completed returns -1;
//   the bytes still in the buffer then are dropped and the file is cut back to the end of the last
//   complete flush, so that what is on disk is whole and the position is the end of the file.
//   Reads go straight to the file.
// - Positions are byte offsets from the start of the file. RIFF sizes are 32-bit: no write may
//   take the file past 4 GiB - 1 bytes.
// - The reader is safe on any input: chunk sizes beyond the end of the file, odd sizes, truncated
//   headers, nested RIFF chunks and empty chunks give result codes, never reads outside the file.

#include "platform/mm/wave_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::mm {

using FOURCC = std::uint32_t;

// Four characters as stored in a file, the first in the lowest byte.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
           static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8 |
           static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16 |
           static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

// A chunk: id, size of its data (for RIFF and LIST including the 4-byte form type), form type,
// file offset of its data (for RIFF and LIST: of the form type), flags.
struct MMCKINFO {
    FOURCC ckid = 0;
    std::uint32_t cksize = 0;
    FOURCC fccType = 0;
    std::uint32_t dwDataOffset = 0;
    std::uint32_t dwFlags = 0;
};

// Open flags. Access: MMIO_READ, MMIO_WRITE or MMIO_READWRITE; MMIO_CREATE makes the file (or
// empties an existing one); MMIO_EXCLUSIVE refuses the open while another handle has the file
// open, and keeps others out while it is open; MMIO_ALLOCBUF buffers the writes.
inline constexpr std::uint32_t MMIO_READ = 0x00000000;
inline constexpr std::uint32_t MMIO_WRITE = 0x00000001;
inline constexpr std::uint32_t MMIO_READWRITE = 0x00000002;
inline constexpr std::uint32_t MMIO_EXCLUSIVE = 0x00000010;
inline constexpr std::uint32_t MMIO_CREATE = 0x00001000;
inline constexpr std::uint32_t MMIO_ALLOCBUF = 0x00010000;

// Chunk flags: mmioDescend searches (none: the next chunk, whatever it is) and mmioCreateChunk
// kinds (none: a plain chunk).
inline constexpr std::uint32_t MMIO_FINDCHUNK = 0x0010;
inline constexpr std::uint32_t MMIO_FINDRIFF = 0x0020;
inline constexpr std::uint32_t MMIO_FINDLIST = 0x0040;
inline constexpr std::uint32_t MMIO_CREATERIFF = 0x0020;
inline constexpr std::uint32_t MMIO_CREATELIST = 0x0040;
// In MMCKINFO::dwFlags: the chunk was created on this handle and mmioAscend writes its size.
inline constexpr std::uint32_t MMIO_DIRTY = 0x10000000;

// Result codes (0 is success).
inline constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
inline constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
inline constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
inline constexpr MMRESULT MMIOERR_ACCESSDENIED = 268;
inline constexpr MMRESULT MMIOERR_SHARINGVIOLATION = 269;
inline constexpr MMRESULT MMIOERR_INVALIDHANDLE = 271;

// Seek origins.
inline constexpr int MMIO_SEEK_SET = 0;
inline constexpr int MMIO_SEEK_CUR = 1;
inline constexpr int MMIO_SEEK_END = 2;

struct MmioFile;  // opaque; lives from open until close
using HMMIO = MmioFile*;

// Opens `path`; null on failure, with the reason in `error` when given.
HMMIO mmioOpen(const std::string& path, std::uint32_t flags, MMRESULT* error = nullptr);
// Opens `size` bytes at `data` for reading. The bytes are not copied: they must stay valid and
// unchanged until mmioClose.
HMMIO mmioOpenMemory(const void* data, std::size_t size);
// Writes what is buffered and closes; the handle is gone afterwards whatever the result.
// MMIOERR_CANNOTWRITE when buffered bytes could not be written.
MMRESULT mmioClose(HMMIO h);

// Bytes read (0 at the end of the file), or -1 on failure.
std::int32_t mmioRead(HMMIO h, void* data, std::int32_t size);
// `size` when every byte was taken, -1 otherwise (see the contract above).
std::int32_t mmioWrite(HMMIO h, const void* data, std::int32_t size);
// The new position, or -1. A position past the end of the file is allowed; reads there give 0.
std::int64_t mmioSeek(HMMIO h, std::int64_t offset, int origin);
// Writes what is buffered.
MMRESULT mmioFlush(HMMIO h);
// Writes what is buffered and waits until the file's data is on the disk (fdatasync).
// MMIOERR_CANNOTWRITE when either fails.
MMRESULT mmioSyncToDisk(HMMIO h);
// From now on, every write of the buffer into the file is followed by writing, into the headers of
// the chunks created on this handle and not yet left, the sizes that the bytes then in the file
// give them (from each chunk's data to the end of the file, no pad byte). The file on disk then
// describes everything that reached it, whenever its writer stops. mmioAscend still writes the
// true sizes, so a file that is finished holds the same bytes either way.
MMRESULT mmioKeepChunkSizes(HMMIO h);

// Writes a chunk header at the current position: ck->ckid (or "RIFF" / "LIST" with the form type
// ck->fccType) and ck->cksize. Fills dwDataOffset and sets MMIO_DIRTY. The position is then at
// the chunk's data (after the form type).
MMRESULT mmioCreateChunk(HMMIO h, MMCKINFO* ck, std::uint32_t flags);
// Reads chunk headers from the current position on, skipping chunks that do not match, up to the
// end of `parent` (when given; the position must then be inside it). On success `ck` describes the
// chunk found and the position is at its data (for RIFF / LIST after the form type). The search
// key is ck->ckid (MMIO_FINDCHUNK) or ck->fccType (MMIO_FINDRIFF, MMIO_FINDLIST).
// MMIOERR_CHUNKNOTFOUND when the end of the parent or of the file comes first.
MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, std::uint32_t flags);
// Leaves the chunk: for a chunk created on this handle, writes the pad byte when the data's
// length is odd and the true size into its header; then moves to the end of the chunk (after the
// pad byte). A chunk read from the file must lie within the file (MMIOERR_CANNOTSEEK otherwise).
MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, std::uint32_t flags = 0);

}  // namespace platform::mm
