/*
 * Formats a bolometer serial as three numbers joined by dashes, with the second and third
 * zero-padded.
 */
#include "core/types/bolometer_serial_number.h"

#include "core/base/format.h"
#include "core/base/string_helpers.h"

namespace core {

std::string bolometerSerialText(const BolometerSerialNumber& serial)
{
    return format("{}-{}-{}", serial[0], padLeft(std::to_string(serial[1]), '0', 2),
                  padLeft(std::to_string(serial[2]), '0', 3));
}

} // namespace core
