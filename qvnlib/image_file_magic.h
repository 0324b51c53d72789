#pragma once
// The first bytes of every Duv image file. The writer writes exactly these three bytes, without a
// terminator, before the size-prefixed header; the reader rejects a file that does not start with them.

#include <string_view>

namespace qvnlib {

inline constexpr std::string_view imageFileMagic = "QVF";

} // namespace qvnlib
