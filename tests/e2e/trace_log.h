#pragma once
// What the program traced to standard error. Every message box it shows traces one line
// "plyra.trace: message box: CAPTION | TEXT" and every open-file dialog one line
// "plyra.trace: open-file dialog" (the session pins Qt's message pattern to
// "%{category}: %{message}").

#include <cstddef>
#include <string>
#include <vector>

namespace e2e {

struct TracedBox {
    std::string caption;
    std::string text;
    friend bool operator==(const TracedBox&, const TracedBox&) = default;
};

// The message boxes in `trace`, in the order they were shown.
std::vector<TracedBox> tracedBoxes(const std::string& trace);

// How many times `trace` holds the line "plyra.trace: " + `line`.
std::size_t tracedLines(const std::string& trace, const std::string& line);

// How many open-file dialogs `trace` shows.
std::size_t tracedFileDialogs(const std::string& trace);
// How many open-file dialogs have ended their own loop, so that input reaches the window again.
std::size_t tracedClosedFileDialogs(const std::string& trace);

}  // namespace e2e
