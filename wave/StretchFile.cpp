#include "wave/StretchFile.h"

#include "platform/mm/byte_order.h"
#include "platform/mm/file_error.h"
#include "platform/mm/regular_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

using platform::mm::FileError;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file is read: a FIFO would block the open, a device never ends.
File OpenInput(const std::string& path)
{
    return File(platform::mm::fopenRegularForReading(path));
}

File OpenFile(const std::string& path, const char* mode)
{
    File f(std::fopen(path.c_str(), mode));
    if (!f) throw FileError::fromErrno(errno, path);
    return f;
}

using platform::mm::getLe16;
using platform::mm::getLe32;

// The samples from a file's offset on, little-endian 16-bit whatever the processor's order.
class CFileSource : public CStretchSource {
public:
    CFileSource(const std::string& path, std::uint64_t offset) : m_path(path), m_file(OpenInput(path))
    {
        if (offset != 0 && std::fseek(m_file.get(), long(offset), SEEK_SET) != 0)
            throw FileError::fromErrno(errno, path);
    }

    std::size_t Read(std::int16_t* samples, std::size_t count) override
    {
        if constexpr (std::endian::native == std::endian::little) {
            // The file's order is the processor's: read straight into the samples, no copy.
            const std::size_t got = std::fread(samples, 2, count, m_file.get());
            if (got < count && std::ferror(m_file.get())) throw FileError::fromErrno(errno, m_path);
            return got;
        }
        m_bytes.resize(count * 2);
        const std::size_t got = std::fread(m_bytes.data(), 1, count * 2, m_file.get());
        if (got < count * 2 && std::ferror(m_file.get())) throw FileError::fromErrno(errno, m_path);
        const std::size_t n = got / 2;
        for (std::size_t i = 0; i < n; ++i)
            samples[i] = platform::mm::getLeSample16(&m_bytes[2 * i]);
        return n;
    }

    std::int64_t Skip(std::int64_t count) override
    {
        if (std::fseek(m_file.get(), long(count * 2), SEEK_CUR) != 0) throw FileError::fromErrno(errno, m_path);
        return count;
    }

private:
    std::string m_path;
    File m_file;
    std::vector<unsigned char> m_bytes;
};

constexpr std::size_t kWriteBuffer = std::size_t(1) << 20;

class CFileSink : public CStretchSink {
public:
    explicit CFileSink(const std::string& path)
        : m_path(path), m_buffer(std::make_unique<char[]>(kWriteBuffer)), m_file(OpenFile(path, "wb"))
    {
        // The frames hand over a few hundred samples each: gathered into writes of a mebibyte
        // instead of the stream's default few kilobytes, a 40 MB output costs tens of system
        // calls, not ten thousand. Should the buffer be refused, the default one stays.
        std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, kWriteBuffer);
    }

    void Write(const std::int16_t* samples, std::size_t count) override
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (std::fwrite(samples, 2, count, m_file.get()) != count) throw FileError::fromErrno(errno, m_path);
            return;
        }
        m_bytes.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i)
            platform::mm::putLeSample16(&m_bytes[2 * i], samples[i]);
        if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file.get()) != m_bytes.size())
            throw FileError::fromErrno(errno, m_path);
    }

    void Close()
    {
        std::FILE* f = m_file.release();
        if (std::fclose(f) != 0) throw FileError::fromErrno(errno, m_path);
    }

private:
    std::string m_path;
    std::unique_ptr<char[]> m_buffer;  // the stream's buffer: declared first, so it outlives the stream
    File m_file;
    std::vector<unsigned char> m_bytes;
};

std::uint64_t FileLength(std::FILE* f, const std::string& path)
{
    if (std::fseek(f, 0, SEEK_END) != 0) throw FileError::fromErrno(errno, path);
    const long end = std::ftell(f);
    if (end < 0) throw FileError::fromErrno(errno, path);
    return std::uint64_t(end);
}

}  // namespace

bool StretchWaveFormat::Retimable() const
{
    return (formatTag == 1 || formatTag == 0xFFFE) && bitsPerSample == 16 && channels >= 1 &&
           channels <= kStretchMaxChannels;
}

std::optional<StretchWaveFormat> ReadStretchWaveHeader(const std::string& path)
{
    const File f = OpenInput(path);
    const std::uint64_t length = FileLength(f.get(), path);
    std::rewind(f.get());
    unsigned char riff[12];
    if (std::fread(riff, 1, 12, f.get()) != 12) return std::nullopt;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return std::nullopt;
    StretchWaveFormat format;
    bool haveFormat = false;
    std::uint64_t at = 12;
    while (at + 8 <= length) {
        unsigned char chunk[8];
        if (std::fseek(f.get(), long(at), SEEK_SET) != 0 || std::fread(chunk, 1, 8, f.get()) != 8) break;
        const std::uint64_t size = getLe32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (std::fread(fmt, 1, 16, f.get()) != 16) return std::nullopt;
            format.formatTag = getLe16(fmt);
            format.channels = getLe16(fmt + 2);
            format.samplesPerSec = getLe32(fmt + 4);
            format.bitsPerSample = getLe16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            format.dataOffset = at + 8;
            const std::uint64_t rest = length - format.dataOffset;
            format.dataBytes = size == 0 || size > rest ? rest : size;
            return format;
        }
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    if (std::ferror(f.get())) throw FileError::fromErrno(errno, path);
    return std::nullopt;
}

StretchFileResult StretchFile(const StretchFileJob& job)
{
    StretchFileResult result;
    bool created = false;
    try {
        CFileSource source(job.input, job.offset);
        std::uint64_t bytes = 0;
        {
            const File f = OpenInput(job.input);
            const std::uint64_t length = FileLength(f.get(), job.input);
            bytes = length > job.offset ? std::min(job.bytes, length - job.offset) : 0;
        }
        CFileSink sink(job.output);
        created = true;
        const StretchStreamResult r = StretchStream(std::int64_t(bytes / 2), job.factor, job.stretchStart,
                                                    job.lengthSec, source, sink, job.options);
        result.status = r.status;
        result.layout = r.layout;
        sink.Close();
    } catch (const FileError& e) {
        result.error = e.what();
    }
    const bool keep =
        result.error.empty() && (result.status == StretchStatus::Done || result.status == StretchStatus::NothingLeft ||
                                 result.status == StretchStatus::EmptyInput);
    if (created && !keep) std::remove(job.output.c_str());
    return result;
}

StretchFileResult StretchSourceToFile(CStretchSource& source, const std::string& output, float factor,
                                      std::int64_t expectedFrames, const StretchStreamOptions& options)
{
    StretchFileResult result;
    bool created = false;
    try {
        CFileSink sink(output);
        created = true;
        const StretchStreamResult r = StretchStreamToEnd(factor, source, sink, expectedFrames, options);
        result.status = r.status;
        result.layout = r.layout;
        sink.Close();
    } catch (const std::runtime_error& e) {
        // The output's file errors, and the source's own (a medium that stopped decoding).
        result.error = e.what();
    }
    const bool keep =
        result.error.empty() && (result.status == StretchStatus::Done || result.status == StretchStatus::NothingLeft);
    if (created && !keep) std::remove(output.c_str());
    return result;
}

const char* StretchStatusText(StretchStatus status)
{
    switch (status) {
    case StretchStatus::Done: return "";
    case StretchStatus::NothingLeft: return "Nothing is left after the point reached.";
    case StretchStatus::EmptyInput: return "The file holds no sound.";
    case StretchStatus::BadFactor: return "The factor is outside 0.0078 … 4.";
    case StretchStatus::TooLong: return "The file is too long to change its speed.";
    case StretchStatus::OutOfMemory: return "Out of memory.";
    case StretchStatus::NoKernel: return "This processor cannot run the chosen kernel.";
    case StretchStatus::BadChannels: return "The channel count must be 1 to 16.";
    case StretchStatus::Cancelled: return "Cancelled.";
    }
    return "";
}
