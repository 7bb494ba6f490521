/*
 * Fills a wave from bare PCM, either mapped from a file or read into the heap, and writes it back
 * out as RIFF WAVE. The loading routes build the format record from the owner's raw-format
 * members, hand the samples to m_buffer, and store the record only when nothing more can fail, so
 * a throw on the way leaves the old wave whole. Storing goes the other way: the record's block
 * alignment sizes the data, and header and samples follow in turn. SetData takes its sample size
 * from that record too, so a format must be in place before it is called.
 */
#include "wave/Wave.h"

#include "platform/base/byte_order.h"
#include "platform/mm/file_error.h"
#include "platform/mm/wave_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

using platform::base::putLe32;
using platform::mm::encodeWaveFormat;
using platform::mm::FileError;
using platform::mm::kPcmFormatBytes;
using platform::mm::WAVE_FORMAT_PCM;
using platform::mm::WAVEFORMATEX;

namespace {

// A raw file is read as samples of this many bytes, whatever the format fields say.
constexpr int kRawSampleBytes = 2;
constexpr std::uint32_t kRawAvgBytesPerSec = 16000;

// Leaves out the terminating null, so a four-letter tag fills exactly its four header bytes and
// does not spill into the size field after it.
void PutText(std::uint8_t* at, const char* text)
{
    std::memcpy(at, text, std::strlen(text));
}

}  // namespace

CWave::CWave()
{
    m_format.wFormatTag = WAVE_FORMAT_PCM;
}

CWave::CWave(const CWave& other) : CWave()
{
    *this = other;
}

CWave& CWave::operator=(const CWave& other)
{
    if (this == &other) return *this;
    // The samples are shared until either wave changes them (see CWaveBuffer): a copy costs
    // no second block, and each wave still sees only its own changes.
    m_buffer.Share(other.m_buffer);
    m_format = other.m_format;
    return *this;
}

CWave::~CWave() = default;

void CWave::Serialize(CWaveArchive& archive)
{
    if (archive.IsLoading()) {
        ReadRaw(archive.GetFile());
    } else {
        WriteRiff(archive.GetFile());
    }
}

void CWave::Load(const std::string& path, std::uint64_t reserveBytes)
{
    Load(std::make_shared<const platform::mm::FileMapping>(path, reserveBytes));
}

void CWave::Load(std::shared_ptr<const platform::mm::FileMapping> mapping)
{
    if (!mapping) throw std::invalid_argument("CWave::Load: no mapping");
    const WAVEFORMATEX format = RawFormat();
    // The count comes from the bytes the file holds, not from the bytes mapped. With 1,001 bytes
    // in the file and a larger reserve the wave starts with 500 samples, and the reserved tail
    // stays out until Refresh.
    m_buffer.Map(mapping, mapping->fileBytes() / kRawSampleBytes, kRawSampleBytes);
    m_format = format;
}

std::uint64_t CWave::Refresh()
{
    // The division drops a half-written sample at the growing end; a later call takes it in once
    // its second byte is there. SetNumSamples caps the count at what is mapped, and a wave in the
    // heap keeps its count.
    if (m_buffer.IsMapped())
        m_buffer.SetNumSamples(m_buffer.MappedFileBytes() / std::uint64_t(m_buffer.GetSampleSize()));
    return GetNumSamples();
}

WAVEFORMATEX CWave::RawFormat() const
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(m_numChannels);
    format.nSamplesPerSec = m_rateHz != 0 ? m_rateHz : static_cast<std::uint32_t>(m_rateKHz) * 1000u;
    format.nAvgBytesPerSec = kRawAvgBytesPerSec;
    format.nBlockAlign = kRawSampleBytes;
    format.wBitsPerSample = static_cast<std::uint16_t>(m_bitsPerSample);
    format.cbSize = 0;
    return format;
}

void CWave::LoadPart(const std::string& path, std::uint64_t offset, std::uint64_t bytes)
{
    auto mapping = std::make_shared<const platform::mm::FileMapping>(path);
    const std::uint64_t length = mapping->fileBytes();
    // Subtracting only after the first test keeps this from wrapping, as offset + bytes could with
    // huge values. In a file of 1,000 bytes, offset 44 leaves room for up to 956.
    if (offset > length || bytes > length - offset) throw FileError(FileError::Cause::end_of_file, path);
    const WAVEFORMATEX format = RawFormat();
    m_buffer.Map(mapping, bytes / kRawSampleBytes, kRawSampleBytes, offset);
    m_format = format;
}

void CWave::Save(const std::string& path) const
{
    // WriteRiff makes the same test, but by then the file has been created; testing here keeps an
    // existing file from being truncated for an empty wave.
    if (GetNumSamples() == 0) throw std::invalid_argument("CWave::Save: the wave holds no samples");
    CBinaryFile file(path, CBinaryFile::Mode::create);
    WriteRiff(file);
    file.Close();
}

void CWave::ReadRaw(CBinaryFile& file)
{
    ReadRawBytes(file, file.GetLength());
}

void CWave::ReadRawBytes(CBinaryFile& file, std::uint64_t length)
{
    const WAVEFORMATEX format = RawFormat();

    const std::uint64_t count = length / kRawSampleBytes;
    // This limit also keeps the count within the 32 bits that Allocate takes, so the cast below
    // loses nothing.
    if (count * kRawSampleBytes > CWaveBuffer::kMaxBytes) throw FileError(FileError::Cause::too_large, file.GetPath());
    CWaveBuffer samples;
    samples.Allocate(static_cast<std::uint32_t>(count), kRawSampleBytes);
    file.Read(samples.GetData(), samples.GetNumBytes());

    m_format = format;
    m_buffer = std::move(samples);
}

void CWave::WriteRiff(CBinaryFile& file) const
{
    if (GetNumSamples() == 0) throw std::invalid_argument("CWave::WriteRiff: the wave holds no samples");
    const std::uint64_t dataBytes = std::uint64_t{GetNumSamples()} * m_format.nBlockAlign;
    // The write below is sized by the record and not by the block, so a mismatch has to stop here
    // or it would read past the block's end.
    if (dataBytes > m_buffer.GetNumBytes())
        throw std::logic_error("CWave::WriteRiff: the format describes more bytes than the block holds");
    // The RIFF size field counts what follows its own eight bytes, that is 36 header bytes and the
    // data, so at most 4,294,967,259 data bytes fit.
    if (dataBytes + kRiffHeaderBytes - 8 > 0xFFFFFFFFu) throw FileError(FileError::Cause::too_large, file.GetPath());
    const auto d = static_cast<std::uint32_t>(dataBytes);

    std::array<std::uint8_t, kRiffHeaderBytes> header{};
    PutText(&header[0], "RIFF");
    putLe32(&header[4], d + 36);
    PutText(&header[8], "WAVEfmt ");
    putLe32(&header[16], kPcmFormatBytes);
    const auto format = encodeWaveFormat(m_format);
    std::copy_n(format.begin(), kPcmFormatBytes, &header[20]);
    PutText(&header[36], "data");
    putLe32(&header[40], d);
    file.Write(header.data(), header.size());
    // In this const method the const GetData is chosen, so saving a shared or mapped wave makes no
    // heap copy of it.
    file.Write(GetData(), d);
}

void CWave::SetFormat(std::uint16_t channels, std::uint32_t samplesPerSec, std::uint16_t bitsPerSample)
{
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = channels;
    m_format.nSamplesPerSec = samplesPerSec;
    m_format.wBitsPerSample = bitsPerSample;
    // Unsigned 32-bit arithmetic, as the record's fields are.
    m_format.nAvgBytesPerSec = samplesPerSec * channels * bitsPerSample / 8u;
    // Dividing last keeps the bits of all channels together: two channels of 16 bits give 4, one
    // of 12 bits gives 1, and one of 4 bits gives 0.
    m_format.nBlockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    if (m_format.nBlockAlign > 0) {
        m_buffer.Allocate(0, m_format.nBlockAlign);
    } else {
        m_buffer.Free();  // a block of samples of no bytes would describe nothing
    }
}

void CWave::SetData(std::uint8_t* samples, std::uint32_t count, bool copy)
{
    if (!samples) throw std::invalid_argument("CWave::SetData: the samples are null");
    if (count == 0) throw std::invalid_argument("CWave::SetData: the count is 0");
    if (m_format.nBlockAlign == 0) throw std::invalid_argument("CWave::SetData: the format's block alignment is 0");
    if (copy) {
        // The caller keeps its block here. A wave holding 100 samples and given 250 takes the
        // first 100.
        m_buffer.Copy(samples, count, m_format.nBlockAlign);
    } else {
        m_buffer.Attach(samples, count, m_format.nBlockAlign);
    }
}

std::uint64_t CWave::GetNumBytes() const
{
    // Never more than the block holds, whatever the record says.
    return std::min<std::uint64_t>(GetNumSamples() * m_format.nBlockAlign, m_buffer.GetNumBytes());
}
