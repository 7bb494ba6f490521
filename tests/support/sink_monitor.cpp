/*
 * Records a sound source through a parec child into a raw file and uses the file's size as the
 * clock. The constructor returns only once the first sample is on disk; from then on positions
 * come from the file's size, waiting means polling that size, and each read opens the file anew
 * and decodes a range. The file is all that the recorder and the reader share, so nothing needs a
 * lock.
 */
#include "tests/support/sink_monitor.h"

#include "tests/support/eventually.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

namespace testsupport {

namespace {

constexpr Millis kPollStep{10};
constexpr std::size_t kBytesPerSample = 2;

}  // namespace

SinkMonitor::SinkMonitor(const std::string& rawPath, Millis timeout, const std::string& source)
    : m_path(rawPath), m_timeout(timeout)
{
    SpawnOptions spawn;
    // A latency of 20 ms: the samples reach the file in small blocks, soon after they were played.
    spawn.argv = {"parec", "--device=" + source, "--rate=" + std::to_string(kRate), "--channels=1", "--format=s16le",
                  "--raw", "--latency-msec=20"};
    spawn.stdoutPath = m_path;
    m_parec = ChildProcess::spawn(spawn);
    // The end of parec also ends the wait, so a source it refuses fails at once and not after the
    // whole time-out. The check that follows catches that case.
    if (!eventually([&] { return position() > 0 || !m_parec.isRunning(); }, m_timeout, kPollStep))
        throw std::runtime_error("parec recorded nothing from " + source + " in time");
    if (position() == 0) throw std::runtime_error("parec ended before it recorded anything from " + source);
}

bool SinkMonitor::testBedRunning()
{
    const char* server = std::getenv("PULSE_SERVER");
    return server != nullptr && *server != '\0';
}

SinkMonitor::~SinkMonitor()
{
    m_parec.terminate(Millis{1000});
}

std::size_t SinkMonitor::position() const
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) return 0;
    // The division drops a half-written sample: 961 bytes count as 480 samples.
    return static_cast<std::size_t>(st.st_size) / kBytesPerSample;
}

// The time allowed is the base time-out plus the playing time of what is still missing: 48000
// samples ahead with a time-out of 5000 ms gives 6000 ms. The comparison keeps the unsigned
// difference from wrapping when the position is already past.
void SinkMonitor::waitFor(std::size_t samples) const
{
    // The recording runs at the sink's pace; it is late only by the latency and the scheduling.
    const Millis timeout = m_timeout + std::chrono::duration_cast<Millis>(std::chrono::duration<double, std::milli>(
                                           millisOf(samples > position() ? samples - position() : 0)));
    if (!eventually([&] { return position() >= samples; }, timeout, kPollStep))
        throw std::runtime_error("the sink's monitor stopped delivering sound at " +
                                 std::to_string(millisOf(position())) + " ms");
}

Samples SinkMonitor::samples(std::size_t from, std::size_t to) const
{
    Samples out;
    if (to <= from) return out;
    std::ifstream in(m_path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from * kBytesPerSample));
    std::vector<char> bytes((to - from) * kBytesPerSample);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read past the end comes back short, and gcount() tells how much of the buffer is real.
    const std::size_t got = static_cast<std::size_t>(in.gcount()) / kBytesPerSample;
    out.reserve(got);
    for (std::size_t i = 0; i < got; ++i) {
        const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        // Low byte first, as s16le has it: 0x00 0x80 becomes 0x8000, which is -32768 and so -1.0.
        const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
        out.push_back(static_cast<float>(v) / 32768.0f);
    }
    return out;
}

}  // namespace testsupport
