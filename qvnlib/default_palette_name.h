#pragma once
// The name a default-made palette carries.

#include <string_view>

namespace qvnlib {

inline constexpr std::string_view defaultPaletteName = "gray";

} // namespace qvnlib
