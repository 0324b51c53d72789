/*
 * Renders the bytes of an identifier read as hexadecimal text for error details, by formatting
 * each byte and joining the results with blanks.
 */
#include "core/models/common640/identification_640.h"

#include "core/base/string_helpers.h"
#include "core/types/address_range.h"

namespace core {

std::string toHexString(const ValueResult<std::vector<std::uint8_t>>& bytes)
{
    std::vector<std::string> texts;
    for (const std::uint8_t byte : bytes.value()) {
        texts.push_back(toHexDigits(byte, true));
    }
    return joinStrings(texts, " ");
}

} // namespace core
