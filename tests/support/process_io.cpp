/*
 * Reads this process's cumulative read and write byte counts from /proc/self/io by scanning its
 * key and value pairs for the wanted key.
 */
#include "support/process_io.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

std::uint64_t ioCounter(const std::string& wanted)
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Keys are read with their trailing colon, so callers must pass "rchar:" rather than "rchar".
    while (io >> key >> value) {
        if (key == wanted) {
            return value;
        }
    }
    // Also reached when the file cannot be opened or a value fails to parse, since either ends the
    // loop.
    throw std::runtime_error("no " + wanted + " in /proc/self/io");
}

} // namespace

std::uint64_t bytesReadSoFar()
{
    return ioCounter("rchar:");
}

std::uint64_t bytesWrittenSoFar()
{
    return ioCounter("wchar:");
}

} // namespace testing_support
