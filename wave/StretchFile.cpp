#include "wave/StretchFile.h"

#include "wave/Stretch.h"

#include "platform/base/byte_order.h"
#include "platform/mm/file_error.h"
#include "platform/mm/output_file.h"
#include "platform/mm/regular_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

using platform::mm::FileError;
using platform::mm::OutputFile;
using platform::mm::OutputNodes;

namespace {

// Closes the stream on every way out, exceptions included. The result of fclose is dropped here,
// which is why finished output goes through CFileSink::Close instead.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file is read: a FIFO would block the open, a device never ends.
File OpenInput(const std::string& path)
{
    return File(platform::mm::fopenRegularForReading(path));
}

// The samples from a file's offset on, little-endian 16-bit whatever the processor's order:
// `bytes` of them, as the file held when the run began.
class CFileSource : public CStretchSource {
public:
    CFileSource(const std::string& path, std::uint64_t offset, std::uint64_t bytes)
        : m_path(path), m_file(OpenInput(path)), m_left(bytes)
    {
        if (offset != 0 && std::fseek(m_file.get(), long(offset), SEEK_SET) != 0)
            throw FileError::fromErrno(errno, path);
    }

    std::size_t Read(std::int16_t* samples, std::size_t count) override
    {
        const std::size_t n = ReadSamples(samples, count);
        // Fewer than asked before the end the file had: another program cut it short.
        if (n < count && std::uint64_t(n) * 2 < m_left) m_cut = true;
        m_left -= std::min<std::uint64_t>(m_left, std::uint64_t(n) * 2);
        return n;
    }

    std::int64_t Skip(std::int64_t count) override
    {
        if (std::fseek(m_file.get(), long(count * 2), SEEK_CUR) != 0) throw FileError::fromErrno(errno, m_path);
        m_left -= std::min<std::uint64_t>(m_left, std::uint64_t(count) * 2);
        return count;
    }

    // The file ended before the samples it held when the run began had all been read.
    bool Cut() const { return m_cut; }

private:
    std::size_t ReadSamples(std::int16_t* samples, std::size_t count)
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
            samples[i] = platform::base::getLeSample16(&m_bytes[2 * i]);
        return n;
    }

    std::string m_path;
    File m_file;
    std::uint64_t m_left;  // bytes the file held from the read point on, at the run's start
    bool m_cut = false;
    std::vector<unsigned char> m_bytes;
};

// The frames hand over a few hundred samples each: gathered into writes of a mebibyte instead of
// the stream's default few kilobytes, a 40 MB output costs tens of system calls, not ten thousand.
constexpr std::size_t kWriteBuffer = std::size_t(1) << 20;

class CFileSink : public CStretchSink {
public:
    CFileSink(OutputFile& output, const StretchWrittenCallback& onWritten = {})
        : m_output(output), m_onWritten(onWritten)
    {
    }

    void Write(const std::int16_t* samples, std::size_t count) override
    {
        std::FILE* f = m_output.stream();
        if constexpr (std::endian::native == std::endian::little) {
            if (std::fwrite(samples, 2, count, f) != count) throw FileError::fromErrno(errno, m_output.path());
        } else {
            m_bytes.resize(count * 2);
            for (std::size_t i = 0; i < count; ++i)
                platform::base::putLeSample16(&m_bytes[2 * i], samples[i]);
            if (std::fwrite(m_bytes.data(), 1, m_bytes.size(), f) != m_bytes.size())
                throw FileError::fromErrno(errno, m_output.path());
        }
        m_written += std::uint64_t(count) * 2;
        // Handed to the file at every step, for a reader that follows it.
        if (m_onWritten && m_written >= m_told + kStretchWrittenStep) {
            if (std::fflush(f) != 0) throw FileError::fromErrno(errno, m_output.path());
            m_told = m_written;
            m_onWritten(m_output.writing(), m_written);
        }
    }

private:
    OutputFile& m_output;
    const StretchWrittenCallback& m_onWritten;
    std::uint64_t m_written = 0;  // bytes given to the stream
    std::uint64_t m_told = 0;     // bytes last told as in the file
    std::vector<unsigned char> m_bytes;
};

// Leaves the position at the end of the file, so a caller that goes on to read must seek or rewind
// first.
std::uint64_t FileLength(std::FILE* f, const std::string& path)
{
    if (std::fseek(f, 0, SEEK_END) != 0) throw FileError::fromErrno(errno, path);
    const long end = std::ftell(f);
    if (end < 0) throw FileError::fromErrno(errno, path);
    return std::uint64_t(end);
}

}  // namespace

StretchWaveHeader InspectStretchWaveHeader(const std::string& path)
{
    const File f = OpenInput(path);
    const std::uint64_t length = FileLength(f.get(), path);
    const StretchWaveHeader header = ParseStretchWaveHeader(
        [&](std::uint64_t offset, unsigned char* to, std::size_t count) {
            return ::fseeko(f.get(), off_t(offset), SEEK_SET) == 0 && std::fread(to, 1, count, f.get()) == count;
        },
        length);
    if (std::ferror(f.get())) throw FileError::fromErrno(errno, path);
    return header;
}

std::optional<StretchWaveFormat> ReadStretchWaveHeader(const std::string& path)
{
    const StretchWaveHeader header = InspectStretchWaveHeader(path);
    if (header.kind != StretchWaveHeader::Kind::wave) return std::nullopt;
    return header.format;
}

StretchFileResult StretchFile(const StretchFileJob& job)
{
    StretchFileResult result;
    try {
        std::uint64_t bytes = 0;
        {
            const File f = OpenInput(job.input);
            const std::uint64_t length = FileLength(f.get(), job.input);
            bytes = length > job.offset ? std::min(job.bytes, length - job.offset) : 0;
        }
        CFileSource source(job.input, job.offset, bytes);
        OutputFile output(job.output, job.intoNode ? OutputNodes::write_into : OutputNodes::refuse, kWriteBuffer);
        {
            CFileSink sink(output, job.onWritten);
            const StretchStreamResult r = StretchStream(std::int64_t(bytes / 2), job.factor, job.stretchStart,
                                                        job.lengthSec, source, sink, job.options);
            result.status = r.status;
            result.layout = r.layout;
        }
        result.inputCut = source.Cut();
        // A sound of nothing leaves nothing; nothing after the point reached is an empty result.
        if (result.status == StretchStatus::Done || result.status == StretchStatus::NothingLeft) {
            output.commit();
            result.written = true;
        }
    } catch (const FileError& e) {
        result.error = e.what();
    }
    return result;
}

StretchFileResult StretchSourceToFile(CStretchSource& source, const std::string& output, float factor,
                                      std::int64_t expectedFrames, const StretchOptions& options,
                                      const StretchWrittenCallback& onWritten)
{
    StretchFileResult result;
    try {
        OutputFile out(output, OutputNodes::refuse, kWriteBuffer);
        {
            CFileSink sink(out, onWritten);
            const StretchStreamResult r = StretchStreamToEnd(factor, source, sink, expectedFrames, options);
            result.status = r.status;
            result.layout = r.layout;
        }
        if (result.status == StretchStatus::Done || result.status == StretchStatus::NothingLeft) {
            out.commit();
            result.written = true;
        }
    } catch (const std::runtime_error& e) {
        // The output's file errors, and the source's own (a medium that stopped decoding).
        result.error = e.what();
    }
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
    case StretchStatus::BadRate: return "The sample rate must be 1 to 768000 frames a second.";
    case StretchStatus::Cancelled: return "Cancelled.";
    }
    return "";
}
