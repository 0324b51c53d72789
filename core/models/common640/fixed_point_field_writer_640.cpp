/*
 * Writes one fixed-point field inside a shared register word by read-modify-write, and limits a
 * register transform to requests within given bounds.
 */
#include "core/models/common640/fixed_point_field_writer_640.h"

#include <span>

namespace core {

RegisterWriter<double> createFieldPreservingFixedPointWriter640(const AddressRange& range,
                                                                const FixedPointField640& field)
{
    return [range, field](connection::IDeviceInterface* device, const double& value) -> VoidResult {
        const std::optional<std::uint32_t> bits = field.encode(value);
        if (!bits) {
            return VoidResult::createError("Value out of range!", format("value: {}", value));
        }
        // Reading comes only after the value has encoded, so a refused value costs no device
        // traffic. A failed read returns here, before anything is written.
        const ValueResult<std::uint32_t> old = connection::readWord(device, range);
        if (!old.isOk()) {
            return old.toVoidResult();
        }
        // The old word keeps every bit outside the mask, and the encoded bits are ORed in as
        // encode returned them. Example: mask 0x1F0, old word 0xABCD and bits 0x050 give (0xAA0D)
        // | 0x050 = 0xAA5D.
        const std::uint32_t word = (old.value() & ~field.mask()) | *bits;
        return connection::writeWords(device, std::span<const std::uint32_t>(&word, 1), range.firstAddress,
                                      ProgressController());
    };
}

RegisterTransform<double> boundTransformToLimits640(RegisterTransform<double> transform, double minimum,
                                                   double maximum)
{
    return [transform = std::move(transform), minimum, maximum](const double& value,
                                                                const PropertyValues::Transaction& transaction) {
        // Both limits are inclusive. NaN fails both comparisons, so it passes unchanged like any
        // other request outside the limits.
        return value >= minimum && value <= maximum ? transform(value, transaction) : value;
    };
}

} // namespace core
