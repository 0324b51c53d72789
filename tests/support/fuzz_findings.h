#pragma once
// Inputs that fuzzing found to break a reader, kept under tests/data/fuzz-findings/<reader>/ so that
// the fuzz corpora can take them up. A test builds each input byte by byte and checks that the kept
// file holds the same bytes, so the two never drift apart.

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_contents.h"
#include "support/test_paths.h"

namespace testing_support {

inline std::vector<std::uint8_t> fuzzFinding(const std::string& reader, const std::string& name)
{
    return readFileBytes(std::string(ZIRUDE_SOURCE_DIR) + "/tests/data/fuzz-findings/" + reader + "/" + name);
}

} // namespace testing_support
