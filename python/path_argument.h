#pragma once
// Paths, port names and text values from Python reach the system as C strings, which end at the first
// NUL: a name holding one would silently name another file or port, and a text would be stored cut
// short while the write reported success.

#include <filesystem>
#include <string>

#include "python/instance_guard.h"

namespace python {

// The text itself; ValueError "embedded null character in path" when it holds a NUL.
inline const std::string& checkedPath(const std::string& path)
{
    if (path.find('\0') != std::string::npos) {
        throw pybind11::value_error("embedded null character in path");
    }
    return path;
}

// The text itself; ValueError "embedded null character" when it holds a NUL.
inline const std::string& checkedText(const std::string& text)
{
    if (text.find('\0') != std::string::npos) {
        throw pybind11::value_error("embedded null character");
    }
    return text;
}

// A path given as str, bytes or path-like object, encoded as os.fsencode does; ValueError as above.
inline std::filesystem::path pathArgument(const pybind11::object& path)
{
    const std::string encoded = pybind11::module_::import("os").attr("fsencode")(path).cast<std::string>();
    return std::filesystem::path(checkedPath(encoded));
}

} // namespace python
