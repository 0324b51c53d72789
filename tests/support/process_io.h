#pragma once
// What this process has passed through read(2) and write(2) so far, from /proc/self/io: a test sees
// whether a call read a file, or wrote one, without looking inside it.

#include <cstdint>

namespace testing_support {

std::uint64_t bytesReadSoFar();
std::uint64_t bytesWrittenSoFar();

} // namespace testing_support
