/*
 * Makes the default texts of the value types, and the range and item errors that the value
 * objects' validators return. Doubles get texts that depend neither on the process locale nor on
 * how the stream prints special values. Range checks include both bounds, and for doubles they
 * reject NaN and infinities before comparing.
 */
#include "core/properties/property_value.h"

#include <cmath>
#include <locale>
#include <sstream>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "core/base/format.h"

namespace core {

namespace {

// Shared by the three outOfRangeError overloads, so each one builds the same message and a detail
// holding the candidate and both bounds: value 12, min 0, max 10 gives "value: 12 min: 0 max: 10".
template <typename T>
VoidResult rangeError(T value, T min, T max)
{
    return VoidResult::createError("Value out of range!", format("value: {} min: {} max: {}", value, min, max));
}

} // namespace

std::string PropertyValueText<int>::text(const int& value)
{
    return std::to_string(value);
}

std::string PropertyValueText<unsigned int>::text(const unsigned int& value)
{
    return std::to_string(value);
}

std::string PropertyValueText<double>::text(const double& value)
{
    // Written out rather than left to the stream, whose texts for the special values vary.
    if (std::isnan(value)) {
        // signbit separates a NaN whose sign bit is set; no comparison can do this, since a NaN
        // compares unequal to everything.
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The classic locale keeps "." as the decimal point whatever locale the process runs in.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Seventeen significant digits are enough for every finite double to read back as the same
    // value, so 0.1 shows as 0.10000000000000001.
    out.precision(17);
    out << value;
    return out.str();
}

std::string PropertyValueText<bool>::text(const bool& value)
{
    return value ? "True" : "False";
}

std::string PropertyValueText<boost::posix_time::ptime>::text(const boost::posix_time::ptime& value)
{
    return boost::posix_time::to_simple_string(value);
}

VoidResult outOfRangeError(int value, int min, int max)
{
    return rangeError(value, min, max);
}

VoidResult outOfRangeError(unsigned int value, unsigned int min, unsigned int max)
{
    return rangeError(value, min, max);
}

VoidResult outOfRangeError(double value, double min, double max)
{
    return rangeError(value, min, max);
}

bool isInRange(int value, int min, int max)
{
    // Both bounds are included: with min 1 and max 5, both 1 and 5 pass. With min above max, no
    // value passes.
    return min <= value && value <= max;
}

bool isInRange(unsigned int value, unsigned int min, unsigned int max)
{
    return min <= value && value <= max;
}

bool isInRange(double value, double min, double max)
{
    // Without the isfinite test, an infinity would pass bounds that are themselves infinite, such
    // as value inf with max inf. A NaN already fails both comparisons.
    return std::isfinite(value) && min <= value && value <= max;
}

VoidResult itemNotAllowedError(long long itemNumber)
{
    return VoidResult::createError("Value is not valid for this property!", format("value: {}", itemNumber));
}

} // namespace core
