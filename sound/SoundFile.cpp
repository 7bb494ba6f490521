#include "sound/SoundFile.h"

#include "platform/mm/wave_format.h"
#include "platform/ui/prompt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace platform::mm;

namespace {

constexpr auto kFormatRecordBytes = static_cast<std::int32_t>(kWaveFormatBytes);

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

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
    errno = 0;
    m_hFile = mmioOpen(m_path, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    if (m_hFile == nullptr) {
        m_createError = errno != 0 ? std::strerror(errno) : "it cannot be created";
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
    const auto encoded = encodeWaveFormat(m_format);
    std::copy(encoded.begin(), encoded.end(), record.begin());
    mmioWrite(m_hFile, record.data(), fmtBytes);
    mmioAscend(m_hFile, &m_subChunk, 0);

    // Not zeroed again: the data chunk's size field holds the fmt size until the first flush.
    m_subChunk.ckid = kData;
    mmioCreateChunk(m_hFile, &m_subChunk, 0);

    // From the header on, every flush also brings the two sizes up to date: whenever the
    // program stops, the file holds a valid RIFF WAVE file of every byte that reached it.
    mmioKeepChunkSizes(m_hFile);
    errno = 0;
    if (mmioFlush(m_hFile) != 0) {
        m_createError = errno != 0 ? std::strerror(errno) : "its header cannot be written";
        mmioClose(m_hFile);
        m_hFile = nullptr;
        m_mode = SF_NONE;
        return false;
    }
    m_lastFlush = std::chrono::steady_clock::now();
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
    ReachToTheEndOfTheFile(m_riffChunk);

    m_subChunk.ckid = kFmt;
    if (mmioDescend(m_hFile, &m_subChunk, &m_riffChunk, MMIO_FINDCHUNK) != 0)
        return FailReading("Error descending in wave file");

    // A shorter chunk leaves the fields it does not cover at their defaults; a longer one is
    // skipped by the ascend. A file that holds less of the record than its chunk claims fails.
    const auto want = static_cast<std::int32_t>(std::min<std::uint32_t>(m_subChunk.cksize, kFormatRecordBytes));
    unsigned char record[kFormatRecordBytes] = {};
    if (mmioRead(m_hFile, record, want) != want) return FailReading("Error reading PCM wave format record");
    m_format = decodeWaveFormat(record, static_cast<std::size_t>(want), m_format);

    if (mmioAscend(m_hFile, &m_subChunk, 0) != 0) return FailReading("Error ascending in File");

    m_subChunk.ckid = kData;
    if (mmioDescend(m_hFile, &m_subChunk, &m_riffChunk, MMIO_FINDCHUNK) != 0)
        return FailReading("error reading data chunk");
    return true;
}

void CSoundFile::ReachToTheEndOfTheFile(MMCKINFO& riff)
{
    const std::int64_t here = mmioSeek(m_hFile, 0, MMIO_SEEK_CUR);
    const std::int64_t end = mmioSeek(m_hFile, 0, MMIO_SEEK_END);
    mmioSeek(m_hFile, here, MMIO_SEEK_SET);
    if (here < 0 || end < 0) return;
    const std::int64_t onDisk = std::min<std::int64_t>(end - riff.dwDataOffset, 0xFFFFFFFFll);
    if (onDisk > static_cast<std::int64_t>(riff.cksize)) riff.cksize = static_cast<std::uint32_t>(onDisk);
}

bool CSoundFile::Write(CBuffer* buffer)
{
    if (m_mode != SF_WRITE || m_hFile == nullptr || buffer == nullptr || buffer->m_length < 0) return false;
    if (buffer->m_data == nullptr) return buffer->m_length == 0;
    if (mmioWrite(m_hFile, buffer->m_data, buffer->m_length) != buffer->m_length) return false;
    // The I/O buffer fills in a fraction of a second at the recording's rate; a slower stream
    // still reaches the disk, with its sizes, once a second.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastFlush >= kFlushInterval) {
        m_lastFlush = now;
        if (mmioFlush(m_hFile) != 0) return false;
    }
    return true;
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
        // The take counts as done only once it is on the disk.
        ok = mmioSyncToDisk(m_hFile) == 0 && ok;
    }
    ok = mmioClose(m_hFile) == 0 && ok;
    m_hFile = nullptr;
    return ok;
}
