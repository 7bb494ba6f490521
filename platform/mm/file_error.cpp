/*
 * Turns a cause or an errno value into an exception whose text is a finished sentence about the
 * path. For a failed call, fromErrno picks the cause through causeOfErrno and hands it to the
 * constructor, which has the sentence built for the base class. Cause and path are kept beside the
 * text, so a catcher can branch on them without parsing it.
 */
#include "platform/mm/file_error.h"

#include <cerrno>
#include <cstring>

namespace platform::mm {
namespace {

// Only write_refused and generic use `detail`; with the other causes it is dropped.
std::string sentence(FileError::Cause cause, const std::string& path, const std::string& detail)
{
    const std::string quoted = "'" + path + "'";
    switch (cause) {
    case FileError::Cause::not_found: return quoted + " was not found.";
    case FileError::Cause::bad_path: return quoted + " is not a valid file name.";
    case FileError::Cause::access_denied: return "Access to " + quoted + " was denied.";
    case FileError::Cause::too_many_open_files: return "Too many files are open to open " + quoted + ".";
    case FileError::Cause::disk_full: return "There is not enough space on the disk for " + quoted + ".";
    case FileError::Cause::hard_io: return "A hardware error occurred while accessing " + quoted + ".";
    case FileError::Cause::end_of_file: return "An attempt was made to read past the end of " + quoted + ".";
    case FileError::Cause::too_large: return quoted + " is too large.";
    case FileError::Cause::not_a_file: return quoted + " is not a file that can be played.";
    case FileError::Cause::folder: return quoted + " is a folder, not a file.";
    case FileError::Cause::not_a_file_to_write:
        return "Unable to write to file " + quoted + ": it is not a regular file.";
    case FileError::Cause::write_refused: return "Unable to write to file " + quoted + ": " + detail + ".";
    case FileError::Cause::generic: break;
    }
    std::string text = "An unexpected error occurred while accessing " + quoted;
    if (!detail.empty()) text += " (" + detail + ")";
    return text + ".";
}

}  // namespace

// The base class is initialised before the members, so the sentence is built from `path` before it
// is moved into m_path.
FileError::FileError(Cause cause, std::string path, const std::string& detail)
    : std::runtime_error(sentence(cause, path, detail)), m_cause(cause), m_path(std::move(path))
{
}

FileError::Cause FileError::causeOfErrno(int errnum)
{
    switch (errnum) {
    case ENOENT: return Cause::not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return Cause::bad_path;
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder met through errno counts as denied access; Cause::folder comes only from code that
    // names it itself, as OutputFile does after its stat.
    case EISDIR:
    case ETXTBSY: return Cause::access_denied;
    case EMFILE:
    case ENFILE: return Cause::too_many_open_files;
    case ENOSPC:
    case EDQUOT: return Cause::disk_full;
    case EIO: return Cause::hard_io;
    case EFBIG:
    case EOVERFLOW: return Cause::too_large;
    default: return Cause::generic;
    }
}

FileError FileError::fromErrno(int errnum, const std::string& path)
{
    const Cause cause = causeOfErrno(errnum);
    // The system's text goes along only for generic: no other cause that causeOfErrno returns has
    // a place for it in its sentence.
    return FileError(cause, path, cause == Cause::generic ? std::strerror(errnum) : std::string{});
}

}  // namespace platform::mm
