#pragma once
// The multimedia command-string service, for the two strings the player sends:
//   "set cdaudio door open"    opens the tray of the first optical drive
//   "set cdaudio door closed"  closes it
// Words are separated by blanks and compared without regard to case. The drive is the first of
// the optical drive paths that can be opened (/dev/cdrom, then /dev/sr0); the tray is moved with
// the kernel's CD-ROM ioctls. Nothing is ever shown: the result code says what happened.
// Any thread; one call at a time per drive is up to the caller.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::mm {

using MCIERROR = std::uint32_t;
inline constexpr MCIERROR MCIERR_NOERROR = 0;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;  // not a command we know
inline constexpr MCIERROR MCIERR_HARDWARE = 262;              // the drive refused (not a drive, busy, no tray motor)
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = 263;   // no optical drive can be opened

// Carries out `command`; MCIERR_NOERROR when the tray was moved.
MCIERROR sendCommandString(const std::string& command);

// A readable English text for a result code of sendCommandString.
std::string commandErrorText(MCIERROR code);

// The paths tried for the optical drive, in order. Tests point them elsewhere for a scope.
std::vector<std::string> opticalDrivePaths();
class ScopedOpticalDrivePaths {
public:
    explicit ScopedOpticalDrivePaths(std::vector<std::string> paths);
    ~ScopedOpticalDrivePaths();
    ScopedOpticalDrivePaths(const ScopedOpticalDrivePaths&) = delete;
    ScopedOpticalDrivePaths& operator=(const ScopedOpticalDrivePaths&) = delete;

private:
    std::vector<std::string> m_previous;
};

}  // namespace platform::mm
