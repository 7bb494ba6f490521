#pragma once
// Moving a file out of the way before its name is used again, so that what it holds is kept:
// "<stem>.<ext>" becomes "<stem>-YYYYMMDD-HHMMSS.<ext>", the time being the file's last
// modification in local time, with "-2", "-3" … after it when that name is taken. An existing
// file is never replaced, so two files moved within one second keep their own names.
//
// Threads: any; no state of its own.

#include <string>

namespace platform::mm {

struct MovedAside {
    bool ok = true;     // false: the file is still where it was, and `error` says why
    std::string to;     // the new name; empty when there was nothing to move
    std::string error;  // "'<from>' to '<to>': <the system's reason>"
};

// Moves the regular file `stem + extension` (`extension` with its point, ".pcm") aside in its
// folder. Nothing to do (ok, `to` empty) when no such file exists; anything else in its place
// (a folder) is left alone too, for whoever opens the name to find.
MovedAside moveAside(const std::string& stem, const std::string& extension);

}  // namespace platform::mm
