#pragma once
// The bolometer's serial number as the cores keep it: three numbers shown as "{}-{:02}-{:03}".

#include <array>
#include <string>

namespace core {

using BolometerSerialNumber = std::array<unsigned int, 3>;

// The first number as it is, the second padded with zeros to two digits, the third to three; longer
// numbers are not cut ({2361, 5, 17} gives "2361-05-017").
std::string bolometerSerialText(const BolometerSerialNumber& serial);

} // namespace core
