#pragma once
// The start of the program as the user calls it (`plyra [FILE]`), before any toolkit or media
// library is loaded: when a window runs already in the session and the command line is a plain
// one (no option, nothing or one existing regular file), the file is handed to that window over
// the session bus and this start ends. Every other start (no window, options, streams, names
// that need the full parser or a refusal on the terminal) runs the window program, which judges
// its command line itself.
//
// Threads: the calling thread only; no library but the bus library's.

#include <optional>

namespace platform::desktop::launcher {

// The exit status of a start that handed its file over (or whose file the running window did
// not take); nothing when the window program is to run.
std::optional<int> handOverQuickly(int argc, char** argv);

}  // namespace platform::desktop::launcher
