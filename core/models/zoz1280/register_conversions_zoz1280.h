#pragma once
// The conversions between the register words of the 1280-class core and the real numbers its
// properties show: temperatures stored in hundredths of a kelvin and shown in degrees Celsius, and
// numbers stored as IEEE 754 single-precision bits.

#include <string>

#include "core/base/result.h"
#include "core/types/article_number.h"

namespace core {

// word / 100.0 - 273.15, in that order, in double precision.
ValueResult<double> celsiusFromCentikelvin(unsigned int word);
// (value + 273.15) * 100.0 + 0.5 truncated toward zero; the word is the low 32 bits of the 64-bit
// integer. A value whose sum cannot be held in 64 bits (or is not a number) is refused with "Value out
// of range!" instead of converting it blindly.
ValueResult<unsigned int> centikelvinFromCelsius(double value);
// The word's bits as a single-precision number, widened without change.
ValueResult<double> doubleFromFloatBits(unsigned int word);
// The value rounded to the nearest single-precision number, as its bits.
ValueResult<unsigned int> floatBitsFromDouble(double value);

// The article number the core stores as text: parse errors as the parser gives them, and "Invalid
// article number!" ("sensor type: {} expected: 1") for an article number of another sensor.
ValueResult<ArticleNumber> articleNumberFromRegisterText(const std::string& text);

} // namespace core
