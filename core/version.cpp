/*
 * Parses a version string into its three numbers with a local field splitter and number reader,
 * and formats a version back as "major.minor.patch". parseVersion splits on every dot and rejects
 * any count other than three. It then reads each field with readNumber, and the first failing
 * field decides the error detail.
 */
#include "core/version.h"

#include <array>
#include <limits>
#include <string_view>
#include <vector>

#include "core/format.h"

namespace core {

namespace {

const char* const FORMAT_ERROR = "Invalid version format!";

enum class NumberError { NONE, NOT_A_NUMBER, OUT_OF_RANGE };

// A signed 32-bit decimal number at the start of `text`, read as strtol would in the classic locale:
// white space first, then an optional sign, then digits; anything after the digits is ignored.
NumberError readNumber(std::string_view text, std::int32_t& number)
{
    std::size_t pos = 0;
    // The characters space and tab through carriage return, the white space set of the classic
    // locale.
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
    // Once set, digits are still consumed but no longer added, so the magnitude stops just above
    // 4294967295.
    bool tooLarge = false;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (!tooLarge) {
            magnitude = magnitude * 10 + (text[pos] - '0');
            tooLarge = magnitude > std::int64_t{std::numeric_limits<std::uint32_t>::max()};
        }
        ++pos;
    }
    // No digit after the optional white space and sign, as in an empty field, "-" or "v1".
    if (pos == firstDigit) {
        return NumberError::NOT_A_NUMBER;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The sign is applied before the check, so "-2147483648" passes while "2147483648" is out of
    // range.
    if (tooLarge || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return NumberError::OUT_OF_RANGE;
    }
    number = static_cast<std::int32_t>(value);
    return NumberError::NONE;
}

} // namespace

ValueResult<Version> parseVersion(const std::string& text)
{
    std::vector<std::string_view> fields;
    const std::string_view all(text);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = all.find('.', start);
        // The last field runs to the end of the text. Consecutive or trailing dots yield empty
        // fields, so "1..2" gives three fields whose empty middle then fails as not a number.
        fields.push_back(all.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (fields.size() != 3) {
        return ValueResult<Version>::createError(FORMAT_ERROR, format("parts: {} expected: 3", fields.size()));
    }

    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::int32_t number = 0;
        switch (readNumber(fields[i], number)) {
        case NumberError::NOT_A_NUMBER:
            return ValueResult<Version>::createError(FORMAT_ERROR, "One or more parts are not valid integers.");
        case NumberError::OUT_OF_RANGE:
            return ValueResult<Version>::createError(FORMAT_ERROR, "One or more parts are out of range.");
        case NumberError::NONE:
            break;
        }
        numbers[i] = static_cast<std::uint32_t>(number);
    }
    return Version(numbers[0], numbers[1], numbers[2]);
}

std::string versionToString(const Version& version)
{
    return format("{}.{}.{}", version.major, version.minor, version.patch);
}

} // namespace core
