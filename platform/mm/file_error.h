#pragma once
// The error a file operation raises when a path cannot be opened or created, or a read or a
// write fails. what() is a readable English sentence naming the path, ready to be shown to the
// user ("'/x/a.pcm' was not found.").

#include <stdexcept>
#include <string>

namespace platform::mm {

class FileError : public std::runtime_error {
public:
    enum class Cause {
        generic,        // any other failure; the system's own words follow the path
        not_found,      // no such file, or a folder on the way is missing
        bad_path,       // the path names no file (empty, too long, a file used as a folder)
        access_denied,  // no permission, a read-only file system, or a folder
        too_many_open_files,
        disk_full,
        hard_io,              // the device reported an input/output error
        end_of_file,          // the file ended before everything asked for was read
        too_large,            // the file (or what would be written) exceeds what the format can hold
        not_a_file,           // a FIFO, a device or a socket where a regular file was wanted
        folder,               // a folder where a file was wanted
        not_a_file_to_write,  // a FIFO, a device or a socket where a regular file was to be written
        write_refused,        // a file (or its folder) that may not be written; the system's reason follows
    };

    // `detail` is the system's text for generic failures (may be empty) and the reason of a
    // write refused.
    FileError(Cause cause, std::string path, const std::string& detail = {});

    // The cause for a C library errno value (ENOENT, EACCES, ENOSPC, ...).
    static Cause causeOfErrno(int errnum);
    // A FileError for a failed call that left `errnum`, with the system's text for it.
    static FileError fromErrno(int errnum, const std::string& path);

    Cause cause() const { return m_cause; }
    const std::string& path() const { return m_path; }

private:
    Cause m_cause;
    std::string m_path;
};

}  // namespace platform::mm
