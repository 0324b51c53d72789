/*
 * Byte-wise text helpers that depend on no locale.
 */
#include "core/string_helpers.h"

namespace core {

std::string joinStrings(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string joined;
    // The separator goes before every text but the first, so n texts give n-1 separators and an
    // empty list gives an empty string.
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
        // The byte is taken as unsigned, so bytes above 0x7F compare as large values rather than
        // negative ones and are dropped.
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
    // The sign is checked before the cast, so a negative width cannot become a huge size; for
    // example, "7" padded with '0' to width 3 gives "007".
    if (width < 0 || static_cast<std::size_t>(width) <= text.size()) {
        return text;
    }
    return std::string(static_cast<std::size_t>(width) - text.size(), fill) + text;
}

} // namespace core
