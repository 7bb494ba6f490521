#pragma once
// plyra-stretch's command line read into what the run needs, with no file touched: the fuzz
// target reads any command line through it.

#include "wave/StretchTypes.h"

#include <optional>
#include <string>
#include <vector>

struct StretchCommand {
    enum class Kind { help, run, bad_value, bad_line };
    Kind kind = Kind::run;
    std::string message;  // bad_value (exit 1) and bad_line (exit 2): what was wrong
    std::string in;
    std::string out;
    StretchForm form = StretchForm::Splice;  // --form, or --classic
    int channels = 1;                        // of a raw IN, in the splicing form
    int rateHz = 44100;                      // of a raw IN, in the splicing form
    float factor = 1.0f;
    float start = 0.0f;
    int lengthSec = 1;
};

// `args` without the program's name.
StretchCommand ParseStretchCommand(const std::vector<std::string>& args);
