#pragma once
// Whole-file reads and writes for tests that craft or inspect files byte by byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Empty when the file cannot be read.
std::string readFile(const std::string& path);
std::vector<std::uint8_t> readFileBytes(const std::string& path);

// Creates or replaces the file.
void writeFile(const std::string& path, std::string_view contents);
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace testing_support
