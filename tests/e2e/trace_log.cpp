/*
 * Picks message boxes and counted lines out of the program's trace text, scanning it from the
 * start at each call and keeping no state between calls.
 */
#include "tests/e2e/trace_log.h"

#include <sstream>
#include <string_view>

namespace e2e {

std::vector<TracedBox> tracedBoxes(const std::string& trace)
{
    constexpr std::string_view kPrefix = "plyra.trace: message box: ";
    // Qt writes the caption and the text as separate items, so one blank stands on each side.
    constexpr std::string_view kBetween = " | ";
    std::vector<TracedBox> boxes;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with(kPrefix)) continue;
        const std::string rest = line.substr(kPrefix.size());
        // The first separator splits the line, so "A | B | C" gives the caption "A" and the text
        // "B | C".
        const std::size_t bar = rest.find(kBetween);
        if (bar == std::string::npos) continue;
        boxes.push_back(TracedBox{rest.substr(0, bar), rest.substr(bar + kBetween.size())});
    }
    return boxes;
}

std::size_t tracedLines(const std::string& trace, const std::string& wanted)
{
    const std::string full = "plyra.trace: " + wanted;
    std::size_t n = 0;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        // The whole line must match: a prefix test would count "open-file dialog closed" as an
        // "open-file dialog" too, and the two counts could not be told apart.
        if (line == full) ++n;
    }
    return n;
}

std::size_t tracedFileDialogs(const std::string& trace)
{
    return tracedLines(trace, "open-file dialog");
}

std::size_t tracedClosedFileDialogs(const std::string& trace)
{
    return tracedLines(trace, "open-file dialog closed");
}

}  // namespace e2e
