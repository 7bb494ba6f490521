#pragma once
// The length of a file in bytes, the way Open measures it: opened for reading, measured, closed.
// A file that cannot be opened gives nothing and a readable text of why.

#include <cstdint>
#include <optional>
#include <string>

std::optional<std::int64_t> MeasureFile(const std::string& path, std::string& error);
