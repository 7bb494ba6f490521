#pragma once
// plyra-stretch's command line read into what the run needs, with no file touched: the fuzz
// target reads any command line through it.

#include <optional>
#include <string>
#include <vector>

struct StretchCommand {
    enum class Kind { help, run, bad_value, bad_line };
    Kind kind = Kind::run;
    std::string message;  // bad_value (exit 1) and bad_line (exit 2): what was wrong
    std::string in;
    std::string out;
    bool classic = false;
    bool overlap = false;  // --form overlap: the earlier form
    int channels = 1;      // when not classic and not a WAVE file
    float factor = 1.0f;
    float start = 0.0f;
    int lengthSec = 1;
};

// `args` without the program's name.
StretchCommand ParseStretchCommand(const std::vector<std::string>& args);
