#pragma once
// Check of fixed-length lower-case hexadecimal texts (keys and digests the core stores as text).

#include <cstddef>
#include <string_view>

#include "core/base/result.h"

namespace core {

// "Invalid {name}!" when the text is not exactly `length` characters of 0-9 and a-f.
VoidResult validateLowercaseHex(std::string_view text, std::size_t length, std::string_view name);

} // namespace core
