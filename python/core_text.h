#pragma once
// Text that reaches Python from a core, a file or a plug-in. Such text is not always UTF-8 (a name in
// erased flash reads as 0xFF bytes), and pybind11's own conversion would raise UnicodeDecodeError:
// every such text is handed out through this one conversion instead.

#include <optional>
#include <string>

#include "python/instance_guard.h"

namespace python {

// The text as a str; bytes that are not UTF-8 become U+FFFD, as Python's "replace" handler does. The
// str written back (a pickled state) then holds the replacement characters and reads the same.
pybind11::str textFromCore(const std::string& text);
// None for no text.
pybind11::object textFromCore(const std::optional<std::string>& text);

// Makes a failed result's message that is not UTF-8 reach Python as a RuntimeError like any other,
// its bytes replaced as above.
void registerTextSafeErrors();

} // namespace python
