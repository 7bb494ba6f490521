#include "sound/SoundFile.h"

#include "platform/ui/prompt.h"

#include <algorithm>
#include <vector>

using namespace platform::mm;

namespace {

constexpr std::int32_t kFormatRecordBytes = 18;

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* p, std::uint32_t v)
{
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint16_t get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t get32(const unsigned char* p)
{
    return get16(p) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}

// The record as stored in a file: little-endian, fields in order.
void encodeFormat(const WAVEFORMATEX& f, unsigned char* out)
{
    put16(out, f.wFormatTag);
    put16(out + 2, f.nChannels);
    put32(out + 4, f.nSamplesPerSec);
    put32(out + 8, f.nAvgBytesPerSec);
    put16(out + 12, f.nBlockAlign);
    put16(out + 14, f.wBitsPerSample);
    put16(out + 16, f.cbSize);
}

// Decodes the first `count` bytes of a stored record; fields they do not cover keep their value.
void decodeFormat(const unsigned char* in, std::int32_t count, WAVEFORMATEX& f)
{
    unsigned char full[kFormatRecordBytes];
    encodeFormat(f, full);
    std::copy(in, in + count, full);
    f.wFormatTag = get16(full);
    f.nChannels = get16(full + 2);
    f.nSamplesPerSec = get32(full + 4);
    f.nAvgBytesPerSec = get32(full + 8);
    f.nBlockAlign = get16(full + 12);
    f.wBitsPerSample = get16(full + 14);
    f.cbSize = get16(full + 16);
}

}  // namespace

CSoundFile::CSoundFile(const std::string& path, const WAVEFORMATEX* format) : m_path(path)
{
    if (format == nullptr) {
        m_mode = SF_READ;
        OpenForReading();
    } else {
        m_mode = SF_WRITE;
        m_format = *format;
        CreateForWriting();
    }
    if (m_mode == SF_NONE) Close();
}

CSoundFile::~CSoundFile()
{
    Close();
}

bool CSoundFile::CreateForWriting()
{
    if (m_hFile != nullptr) return false;
    m_hFile = mmioOpen(m_path, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    if (m_hFile == nullptr) {
        m_mode = SF_NONE;
        return false;
    }
    m_riffChunk = MMCKINFO{};
    m_riffChunk.fccType = kWave;
    mmioCreateChunk(m_hFile, &m_riffChunk, MMIO_CREATERIFF);

    // The record has no room for extra format bytes: a non-zero extra size is written as that
    // many zero bytes, so that the chunk still holds what its size says.
    const std::int32_t fmtBytes = kFormatRecordBytes + m_format.cbSize;
    m_subChunk = MMCKINFO{};
    m_subChunk.ckid = kFmt;
    m_subChunk.cksize = static_cast<std::uint32_t>(fmtBytes);
    mmioCreateChunk(m_hFile, &m_subChunk, 0);
    std::vector<unsigned char> record(static_cast<std::size_t>(fmtBytes), 0);
    encodeFormat(m_format, record.data());
    mmioWrite(m_hFile, record.data(), fmtBytes);
    mmioAscend(m_hFile, &m_subChunk, 0);

    // Not zeroed again: the data chunk's size field holds the fmt size until Close.
    m_subChunk.ckid = kData;
    mmioCreateChunk(m_hFile, &m_subChunk, 0);
    return true;
}

bool CSoundFile::FailReading(const char* text)
{
    platform::ui::appMessageBox(text);
    mmioClose(m_hFile);
    m_hFile = nullptr;
    m_mode = SF_NONE;
    return false;
}

bool CSoundFile::OpenForReading()
{
    if (m_hFile != nullptr) return false;
    m_hFile = mmioOpen(m_path, MMIO_READ);
    if (m_hFile == nullptr) {
        m_mode = SF_NONE;
        return false;
    }
    m_riffChunk.fccType = kWave;
    if (mmioDescend(m_hFile, &m_riffChunk, nullptr, MMIO_FINDRIFF) != 0)
        return FailReading("Error descending into file");

    m_subChunk.ckid = kFmt;
    if (mmioDescend(m_hFile, &m_subChunk, &m_riffChunk, MMIO_FINDCHUNK) != 0)
        return FailReading("Error descending in wave file");

    // A shorter chunk leaves the fields it does not cover at their defaults; a longer one is
    // skipped by the ascend. A file that holds less of the record than its chunk claims fails.
    const auto want = static_cast<std::int32_t>(std::min<std::uint32_t>(m_subChunk.cksize, kFormatRecordBytes));
    unsigned char record[kFormatRecordBytes] = {};
    if (mmioRead(m_hFile, record, want) != want) return FailReading("Error reading PCM wave format record");
    decodeFormat(record, want, m_format);

    if (mmioAscend(m_hFile, &m_subChunk, 0) != 0) return FailReading("Error ascending in File");

    m_subChunk.ckid = kData;
    if (mmioDescend(m_hFile, &m_subChunk, &m_riffChunk, MMIO_FINDCHUNK) != 0)
        return FailReading("error reading data chunk");
    return true;
}

bool CSoundFile::Write(CBuffer* buffer)
{
    if (m_mode != SF_WRITE || m_hFile == nullptr || buffer == nullptr || buffer->m_length < 0) return false;
    if (buffer->m_data == nullptr) return buffer->m_length == 0;
    return mmioWrite(m_hFile, buffer->m_data, buffer->m_length) == buffer->m_length;
}

bool CSoundFile::Read(CBuffer* buffer)
{
    if (m_mode != SF_READ || m_hFile == nullptr || buffer == nullptr) return false;
    if (buffer->m_data == nullptr || buffer->m_length <= 0) {
        buffer->m_length = 0;
        return false;
    }
    const std::int32_t got = mmioRead(m_hFile, buffer->m_data, buffer->m_length);
    buffer->m_length = got > 0 ? got : 0;
    return buffer->m_length > 0;
}

CBuffer* CSoundFile::Read()
{
    auto* buffer = new CBuffer(BufferBytes(), true);
    if (!Read(buffer)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

bool CSoundFile::Close()
{
    if (m_hFile == nullptr) return true;
    bool ok = true;
    if (m_mode == SF_WRITE) {
        ok = mmioAscend(m_hFile, &m_subChunk, 0) == 0;
        ok = mmioAscend(m_hFile, &m_riffChunk, 0) == 0 && ok;
    }
    ok = mmioClose(m_hFile) == 0 && ok;
    m_hFile = nullptr;
    return ok;
}
