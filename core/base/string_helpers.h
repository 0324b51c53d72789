#pragma once
// Small text helpers shared by the vocabulary, the model property sets and the Python front.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The text's bytes in order, without a terminating zero: the bytes a string register is written with.
std::vector<std::uint8_t> toByteVector(const std::string& text);

// The texts joined by the separator; empty texts keep their separators ("a", "", "b" with "-" is "a--b").
std::string joinStrings(const std::vector<std::string>& texts, const std::string& separator);

// Drops every byte outside printable ASCII (0x20..0x7E) and upper-cases a..z. Explicit ASCII ranges,
// so the result never depends on the process locale.
std::string toPrintableUpper(const std::string& text);

// The text preceded by fill characters up to the width; a longer text comes back unchanged.
std::string padLeft(const std::string& text, char fill, int width);

// The texts between the separators: "1..2" split at "." gives "1", "", "2"; an empty text gives one
// empty part. The parts view `text`.
std::vector<std::string_view> splitText(std::string_view text, char separator);

enum class NumberError { NONE, NOT_A_NUMBER, OUT_OF_RANGE };

// A signed 32-bit decimal number at the start of `text`, read as strtol would in the classic locale:
// ASCII white space first, then an optional sign, then at least one digit; anything after the digits
// is ignored. `number` is set only on success.
NumberError readLeadingInt32(std::string_view text, std::int32_t& number);

// An unsigned 32-bit decimal number at the start of `text`, read as a 32-bit strtoul would: the same
// white space, sign and digit rules as above, a magnitude above 4294967295 is out of range, and a minus
// sign negates the value modulo 2^32 ("-1" gives 4294967295).
NumberError readLeadingUint32(std::string_view text, std::uint32_t& number);

} // namespace core
