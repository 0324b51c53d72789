#pragma once
// The bolometer serial number of the 640-class cores: three numbers packed big-endian into the four
// bytes at 0x50000000 (14, 5 and 11 bits from the top; the two lowest bits unused), shown as
// "first-second-third" with the second padded to two digits and the third to three.

#include <array>
#include <string>

#include "core/models/common640/register_codecs_640.h"
#include "core/types/bolometer_serial_number.h"

namespace core {

using BolometerSerial640 = BolometerSerialNumber;

inline constexpr AddressRange BOLOMETER_SERIAL_RANGE_640{0x50000000, 0x50000003};

// Reads the range as bytes; a failed read is passed on, fewer than four bytes give "Read error!".
RegisterReader<BolometerSerial640> createBolometerSerialReader640(const AddressRange& range);

} // namespace core
