#include "core/base/string_helpers.h"

#include <limits>

namespace core {

std::string joinStrings(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += texts[i];
    }
    return joined;
}

std::string toPrintableUpper(const std::string& text)
{
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code > 0x7E) {
            continue;
        }
        cleaned += (code >= 'a' && code <= 'z') ? static_cast<char>(code - 'a' + 'A') : c;
    }
    return cleaned;
}

std::string padLeft(const std::string& text, char fill, int width)
{
    if (width < 0 || static_cast<std::size_t>(width) <= text.size()) {
        return text;
    }
    return std::string(static_cast<std::size_t>(width) - text.size(), fill) + text;
}

NumberError readLeadingInt32(std::string_view text, std::int32_t& number)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t firstDigit = pos;
    // Kept below 2^32 while reading, so a long run of digits cannot overflow the accumulator.
    std::int64_t magnitude = 0;
    bool tooLarge = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (!tooLarge) {
            magnitude = magnitude * 10 + (text[pos] - '0');
            tooLarge = magnitude > std::int64_t{std::numeric_limits<std::uint32_t>::max()};
        }
        ++pos;
    }
    if (pos == firstDigit) {
        return NumberError::NOT_A_NUMBER;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return NumberError::OUT_OF_RANGE;
    }
    number = static_cast<std::int32_t>(value);
    return NumberError::NONE;
}

} // namespace core
