/*
 * Checks the length first, then the characters, and returns an error naming the caller's `name`.
 */
#include "core/base/lowercase_hex.h"

#include <algorithm>

#include "core/base/format.h"

namespace core {

VoidResult validateLowercaseHex(std::string_view text, std::size_t length, std::string_view name)
{
    // A wrong length is reported by size alone; for example, "AB" against length 4 gives "size: 2
    // expected: 4" and not the character error.
    if (text.size() != length) {
        return VoidResult::createError(core::format("Invalid {}!", name),
                                       core::format("size: {} expected: {}", text.size(), length));
    }
    const auto isLowercaseHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (!std::all_of(text.begin(), text.end(), isLowercaseHex)) {
        return VoidResult::createError(core::format("Invalid {}!", name), "expected lowercase hexadecimal characters");
    }
    return VoidResult::createOk();
}

} // namespace core
