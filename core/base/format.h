#pragma once
// The system's message formatter: each "{}" in the pattern takes the next argument, printed with the
// standard stream output in its default state under the classic locale (8-bit integers print as
// characters, floating-point values with 6 significant digits). Placeholders without an argument stay
// as "{}"; arguments without a placeholder are dropped. There is no escape sequence.

#include <locale>
#include <sstream>
#include <string>
#include <string_view>

namespace core {

template <typename... Args>
std::string format(std::string_view pattern, const Args&... args)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    std::size_t pos = 0;
    bool exhausted = false;
    auto put = [&](const auto& arg) {
        if (exhausted) {
            return;
        }
        const std::size_t at = pattern.find("{}", pos);
        if (at == std::string_view::npos) {
            // The position does not move, so every later argument is dropped too.
            exhausted = true;
            return;
        }
        // Pattern text is written raw, so a manipulator argument never pads it.
        out.write(pattern.data() + pos, static_cast<std::streamsize>(at - pos));
        out << arg;
        pos = at + 2;
    };
    (put(args), ...);
    out.write(pattern.data() + pos, static_cast<std::streamsize>(pattern.size() - pos));
    return out.str();
}

} // namespace core
