#pragma once
// Files as bytes for the tests that write and read them whole, and a folder of their own to put
// them in.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// The whole file, or nothing when it cannot be read.
inline Bytes readBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const Bytes& b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A folder of its own under /tmp, removed with the object; an empty path when none could be
// made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "plyra-test")
    {
        std::string name = "/tmp/" + prefix + ".XXXXXX";
        if (::mkdtemp(name.data())) m_path = name;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
