#pragma once
// Reads the written files back and checks their headers against what the window expects:
// names, sizes, colour depths, palettes and the byte counts the headers claim.

#include <filesystem>
#include <string>
#include <vector>

namespace skin {

// Every problem found, one line each; empty when all files are as expected.
std::vector<std::string> verifyResources(const std::filesystem::path& folder);

}  // namespace skin
