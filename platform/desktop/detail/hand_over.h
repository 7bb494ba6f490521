#pragma once
// What a start does when a window runs already in the session: it raises that window and hands
// it the command line's file, and ends with the status of that. Internal to platform/desktop.

#include "platform/desktop/detail/bus_client.h"
#include "platform/desktop/detail/command_line.h"

namespace platform::desktop::detail {

struct HandOverResult {
    bool windowGone = false;  // no window took the call: it ended meanwhile, so this start runs
    int exitCode = 0;         // otherwise: 0 when the window took the file, 1 when not
};

// Says on stderr why a file is refused (the window is still handed it, so that its box says so
// where the user looks: a file manager shows no terminal) or why the window did not take it.
HandOverResult handOver(BusClient& bus, const CommandLine& line);

}  // namespace platform::desktop::detail
