/*
 * Whole-file reads and writes in binary mode, so bytes pass through without newline translation;
 * the byte versions go through the string versions.
 */
#include "support/file_contents.h"

#include <fstream>
#include <iterator>

namespace testing_support {

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A stream that failed to open yields no characters, so an unreadable file gives an empty
    // string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    const std::string contents = readFile(path);
    return {contents.begin(), contents.end()};
}

void writeFile(const std::string& path, std::string_view contents)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace testing_support
