#pragma once
// Small text helpers shared by the vocabulary, the model property sets and the Python front.

#include <string>
#include <vector>

namespace core {

// The texts joined by the separator; empty texts keep their separators ("a", "", "b" with "-" is "a--b").
std::string joinStrings(const std::vector<std::string>& texts, const std::string& separator);

// Drops every byte outside printable ASCII (0x20..0x7E) and upper-cases a..z. Explicit ASCII ranges,
// so the result never depends on the process locale.
std::string toPrintableUpper(const std::string& text);

// The text preceded by fill characters up to the width; a longer text comes back unchanged.
std::string padLeft(const std::string& text, char fill, int width);

} // namespace core
