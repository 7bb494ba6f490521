/*
 * Creates a uniquely named folder under /tmp, hands out paths inside it and deletes the whole tree
 * on destruction unless it is to be kept.
 */
#include "tests/support/work_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

WorkDir::WorkDir(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer that ends in a zero.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error(std::string("cannot make a work folder: ") + std::strerror(errno));
    m_path = buf.data();
}

WorkDir::~WorkDir()
{
    if (m_keep) return;
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string WorkDir::makePrivateDir(const std::string& name) const
{
    const std::string dir = file(name);
    // A folder that already exists is accepted and gets its mode set again, so a repeated call
    // with one name works.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + dir + ": " + std::strerror(errno));
    ::chmod(dir.c_str(), 0700);  // whatever the umask
    return dir;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
