/*
 * Converts between the core's register words and its property values: hundredths of a kelvin to
 * and from degrees Celsius, raw single-precision bits to and from double, and register text to an
 * article number checked against the 1280 sensor.
 */
#include "core/models/zoz1280/register_conversions_zoz1280.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/base/format.h"

namespace core {

ValueResult<double> celsiusFromCentikelvin(unsigned int word)
{
    return static_cast<double>(word) / 100.0 - 273.15;
}

ValueResult<unsigned int> centikelvinFromCelsius(double value)
{
    // The 0.5 rounds positive sums to the nearest unit. For example, 25 °C gives about 29815.5,
    // which is stored as 29815.
    const double raw = (value + 273.15) * 100.0 + 0.5;
    // 2^63: the first value a signed 64-bit integer cannot hold.
    constexpr double limit = 9223372036854775808.0;
    if (!(raw > -limit && raw < limit)) {
        return ValueResult<unsigned int>::createError("Value out of range!", format("value: {}", value));
    }
    // A negative sum wraps through the 64-bit value. For example, -300 °C gives -2684.5, which
    // truncates to -2684 and is stored as 4294964612.
    return static_cast<unsigned int>(static_cast<std::uint64_t>(static_cast<std::int64_t>(raw)));
}

ValueResult<double> doubleFromFloatBits(unsigned int word)
{
    return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(word)));
}

ValueResult<unsigned int> floatBitsFromDouble(double value)
{
    return static_cast<unsigned int>(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

ValueResult<ArticleNumber> articleNumberFromRegisterText(const std::string& text)
{
    return parseArticleNumberOfSensor(text, Sensor::ZOZ1280);
}

} // namespace core
