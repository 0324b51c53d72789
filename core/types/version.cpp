/*
 * Parses a version from three dot-separated numbers and formats one back as text. The string
 * helpers split the text and read each number. Every failure returns an error result with the
 * shared format message.
 */
#include "core/types/version.h"

#include <array>
#include <string_view>
#include <vector>

#include "core/base/format.h"
#include "core/base/string_helpers.h"

namespace core {

namespace {

const char* const FORMAT_ERROR = "Invalid version format!";

} // namespace

ValueResult<Version> parseVersion(const std::string& text)
{
    const std::vector<std::string_view> fields = splitText(text, '.');
    if (fields.size() != 3) {
        // For example "1.2" has two fields and fails here before any number is read.
        return ValueResult<Version>::createError(FORMAT_ERROR, format("parts: {} expected: 3", fields.size()));
    }

    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        std::int32_t number = 0;
        switch (readLeadingInt32(fields[i], number)) {
        case NumberError::NOT_A_NUMBER:
            return ValueResult<Version>::createError(FORMAT_ERROR, "One or more parts are not valid integers.");
        case NumberError::OUT_OF_RANGE:
            return ValueResult<Version>::createError(FORMAT_ERROR, "One or more parts are out of range.");
        case NumberError::NONE:
            break;
        }
        // The signed value is reinterpreted, so a field of -1 becomes 4294967295.
        numbers[i] = static_cast<std::uint32_t>(number);
    }
    return Version(numbers[0], numbers[1], numbers[2]);
}

std::string versionToString(const Version& version)
{
    return format("{}.{}.{}", version.major, version.minor, version.patch);
}

} // namespace core
