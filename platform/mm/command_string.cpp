#include "platform/mm/command_string.h"

#include <cctype>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <mutex>
#include <sstream>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace platform::mm {
namespace {

enum class TrayMove { open, close };

// The drive paths; the mutex guards the list only, not the drive.
std::mutex g_pathsMutex;
std::vector<std::string> g_paths = {"/dev/cdrom", "/dev/sr0"};

std::vector<std::string> words(const std::string& command)
{
    std::vector<std::string> out;
    std::istringstream in(command);
    std::string word;
    while (in >> word) {
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(word);
    }
    return out;
}

// O_NONBLOCK: a drive with no disc (or an open tray) can be opened for ioctls only this way.
MCIERROR moveTray(TrayMove move)
{
    for (const std::string& path : opticalDrivePaths()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // not there (or not ours to open): the next one may be the drive
        const int rc = ::ioctl(fd, move == TrayMove::open ? CDROMEJECT : CDROMCLOSETRAY, 0);
        ::close(fd);
        return rc == 0 ? MCIERR_NOERROR : MCIERR_HARDWARE;
    }
    return MCIERR_INVALID_DEVICE_NAME;
}

}  // namespace

MCIERROR sendCommandString(const std::string& command)
{
    const std::vector<std::string> w = words(command);
    if (w.size() != 4 || w[0] != "set" || w[1] != "cdaudio" || w[2] != "door") return MCIERR_UNRECOGNIZED_COMMAND;
    if (w[3] == "open") return moveTray(TrayMove::open);
    if (w[3] == "closed") return moveTray(TrayMove::close);
    return MCIERR_UNRECOGNIZED_COMMAND;
}

std::string commandErrorText(MCIERROR code)
{
    switch (code) {
    case MCIERR_NOERROR: return "The command was carried out.";
    case MCIERR_UNRECOGNIZED_COMMAND: return "Unknown command.";
    case MCIERR_HARDWARE: return "The drive did not carry out the command.";
    case MCIERR_INVALID_DEVICE_NAME: return "No optical drive can be opened.";
    default: return "Unknown result code.";
    }
}

std::vector<std::string> opticalDrivePaths()
{
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    return g_paths;
}

ScopedOpticalDrivePaths::ScopedOpticalDrivePaths(std::vector<std::string> paths)
{
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    m_previous = std::exchange(g_paths, std::move(paths));
}

ScopedOpticalDrivePaths::~ScopedOpticalDrivePaths()
{
    std::lock_guard<std::mutex> lock(g_pathsMutex);
    g_paths = std::move(m_previous);
}

}  // namespace platform::mm
