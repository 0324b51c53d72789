/*
 * The two number readers share readLeadingNumber, which skips white space and reads a sign and
 * digits into a capped 64-bit magnitude; each reader then applies its own range rule to that
 * magnitude.
 */
#include "core/base/string_helpers.h"

#include <limits>
#include <optional>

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
    // A negative width, or one no wider than the text, leaves the text as it is; width 5 with '0'
    // on "42" gives "00042".
    if (width < 0 || static_cast<std::size_t>(width) <= text.size()) {
        return text;
    }
    return std::string(static_cast<std::size_t>(width) - text.size(), fill) + text;
}

std::vector<std::string_view> splitText(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        // Each separator found ends one part, and the next search starts just past it; a trailing
        // separator leaves an empty last part, so "a." gives "a" and "".
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

namespace {

// The sign and magnitude of a leading decimal number as strtol/strtoul see it; the magnitude is
// capped just above 2^32 - 1 so a long run of digits cannot overflow (tooLarge tells).
struct LeadingNumber {
    bool negative = false;
    std::int64_t magnitude = 0;
    bool tooLarge = false;
};

std::optional<LeadingNumber> readLeadingNumber(std::string_view text)
{
    std::size_t pos = 0;
    // ' ' and '\t' through '\r' are the classic locale's white space.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    LeadingNumber number;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        number.negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t firstDigit = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Once the magnitude passes 4294967295, no more digits are added, so it stays at most
        // 42949672959 and the 64-bit arithmetic cannot overflow; "5000000000" stops there with
        // tooLarge set.
        if (!number.tooLarge) {
            number.magnitude = number.magnitude * 10 + (text[pos] - '0');
            number.tooLarge = number.magnitude > std::int64_t{std::numeric_limits<std::uint32_t>::max()};
        }
        ++pos;
    }
    // A sign or white space with no digit after it is not a number, and neither is an empty text.
    if (pos == firstDigit) {
        return std::nullopt;
    }
    return number;
}

} // namespace

NumberError readLeadingInt32(std::string_view text, std::int32_t& number)
{
    const std::optional<LeadingNumber> read = readLeadingNumber(text);
    if (!read) {
        return NumberError::NOT_A_NUMBER;
    }
    // The magnitude is bounded here, so negating it fits in 64 bits; "-2147483648" reaches the
    // int32 minimum and passes, while "2147483648" fails.
    const std::int64_t value = read->negative ? -read->magnitude : read->magnitude;
    if (read->tooLarge || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return NumberError::OUT_OF_RANGE;
    }
    number = static_cast<std::int32_t>(value);
    return NumberError::NONE;
}

NumberError readLeadingUint32(std::string_view text, std::uint32_t& number)
{
    const std::optional<LeadingNumber> read = readLeadingNumber(text);
    if (!read) {
        return NumberError::NOT_A_NUMBER;
    }
    if (read->tooLarge) {
        return NumberError::OUT_OF_RANGE;
    }
    const auto magnitude = static_cast<std::uint32_t>(read->magnitude);
    // Unsigned wrap-around: "-5" gives 2^32 - 5 = 4294967291, and "-0" gives 0.
    number = read->negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
    return NumberError::NONE;
}

std::vector<std::uint8_t> toByteVector(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace core
