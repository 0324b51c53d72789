/*
 * Builds the register reader that decodes the four bytes of a serial-number range into a
 * BolometerSerial640. The lambda holds its own copy of the range.
 */
#include "core/models/common640/bolometer_serial_640.h"

#include "core/base/string_helpers.h"

namespace core {

RegisterReader<BolometerSerial640> createBolometerSerialReader640(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device) -> ValueResult<BolometerSerial640> {
        const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
        if (!bytes.isOk()) {
            return errorAs<BolometerSerial640>(bytes);
        }
        const std::vector<std::uint8_t>& b = bytes.value();
        // Bytes past the fourth are ignored.
        if (b.size() < 4) {
            return ValueResult<BolometerSerial640>::createError("Read error!", format("range: {}", range.toString()));
        }
        // For example, bytes 00 04 28 0C form the word 0x0004280C, which splits into 1, 1 and 515.
        const std::uint32_t word =
            std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        return BolometerSerial640{word >> 18, (word >> 13) & 0x1F, (word >> 2) & 0x7FF};
    };
}

} // namespace core
