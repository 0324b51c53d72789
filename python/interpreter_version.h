#pragma once
// The module runs only in the interpreter series it was compiled for: the interpreter's version text
// must begin with the compiled-for "major.minor" and go on with something other than a digit, so a
// module built for 3.1 refuses 3.11.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/format.h"

namespace python {

// The import error text when `interpreterVersion` (the interpreter's full version text) is not of the
// series `compiledFor`; nothing when it is.
inline std::optional<std::string> interpreterVersionMismatch(std::string_view compiledFor,
                                                             std::string_view interpreterVersion)
{
    const bool sameSeries = interpreterVersion.starts_with(compiledFor) &&
                            (interpreterVersion.size() == compiledFor.size() ||
                             interpreterVersion[compiledFor.size()] < '0' ||
                             interpreterVersion[compiledFor.size()] > '9');
    if (sameSeries) {
        return std::nullopt;
    }
    return core::format("Python version mismatch: module was compiled for Python {}, but the interpreter "
                        "version is incompatible: {}.",
                        compiledFor, interpreterVersion);
}

} // namespace python
