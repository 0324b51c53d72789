#pragma once
// Small values several tests build the same way: the bytes of a text, a CBOR document as the string a
// device file holds, and the special floats of the calibration tables.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "core/base/cbor_document.h"

namespace testing_support {

inline std::vector<std::uint8_t> text(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

inline std::string cbor(const boost::json::value& value)
{
    const auto bytes = core::encodeCbor(value);
    return {bytes.value().begin(), bytes.value().end()};
}

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float INF = std::numeric_limits<float>::infinity();

} // namespace testing_support
