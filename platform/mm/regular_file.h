#pragma once
// Opening a file for reading only when it is a regular file. A FIFO would block the open until
// some other program writes to it, and a device can be read for ever; neither is a file to play
// or re-time. The name is looked at first, the open does not wait (O_NONBLOCK), and what was
// opened is looked at again, so that a name swapped in between is refused too.

#include "platform/mm/file_error.h"

#include <cstdio>
#include <string>

namespace platform::mm {

// The file's descriptor, read-only, close-on-exec, blocking reads. Throws FileError: not_a_file
// for anything but a regular file or a folder, folder for a folder, or what the system said.
int openRegularForReading(const std::string& path);

// The same without throwing: -1 when refused, with errno set by the failed call, or with
// `*refused` set to not_a_file or folder (and errno 0) when the name is not a regular file.
int tryOpenRegularForReading(const std::string& path, FileError::Cause* refused);

// The same as a C stream opened "rb"; never null.
std::FILE* fopenRegularForReading(const std::string& path);

}  // namespace platform::mm
