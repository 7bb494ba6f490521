#pragma once
// One file the generator produces, with what its reader relies on.

#include <cstdint>
#include <string>
#include <vector>

namespace skin {

struct OutputFile {
    std::string name;  // file name in the resource folder
    std::vector<std::uint8_t> bytes;
};

}  // namespace skin
