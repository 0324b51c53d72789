#pragma once
// How the 640-class cores keep their settings in registers, and the reader and writer functions that
// turn register contents into property values and back. Registers are 32-bit words (text fields and
// versions are read as bytes); every function keeps its own copy of the range, mask and parameters,
// so readers and writers share nothing and may run on any task thread.

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/base/format.h"
#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/connection/device_words.h"
#include "core/properties/property_values.h"
#include "core/types/address_range.h"
#include "core/types/enum_holder.h"
#include "core/types/enumerations.h"
#include "core/types/version.h"

namespace core {

template <typename T>
using RegisterReader = std::function<ValueResult<T>(connection::IDeviceInterface*)>;
template <typename T>
using RegisterWriter = std::function<VoidResult(connection::IDeviceInterface*, const T&)>;
template <typename T>
using RegisterTransform = std::function<T(const T&, const PropertyValues::Transaction&)>;

// The bytes as text with every control byte (0x00..0x1F, 0x7F) removed wherever it stands; bytes
// from 0x80 up stay. Zero padding vanishes with it.
std::string stringFromDeviceBytes(const std::vector<std::uint8_t>& bytes);

// Word 0 AND mask is non-zero. The writer writes the mask for true, 0 for false, as the whole word.
RegisterReader<bool> createBoolReader(const AddressRange& range, std::uint32_t mask);
RegisterWriter<bool> createBoolWriter(const AddressRange& range, std::uint32_t mask);
// Word 0 AND mask, not shifted. The writer writes the whole word, unmasked, without reading it first.
RegisterReader<unsigned int> createUnsignedReader(const AddressRange& range, std::uint32_t mask);
RegisterWriter<unsigned int> createUnsignedWriter(const AddressRange& range);
// Word 0 as a two's-complement number, and back.
RegisterReader<int> createSignedReader(const AddressRange& range);
RegisterWriter<int> createSignedWriter(const AddressRange& range);
// The range's bytes as text (stringFromDeviceBytes). The writer cuts the text to the range, or pads it
// with zero bytes, and writes the whole range at once.
RegisterReader<std::string> createStringReader(const AddressRange& range);
RegisterWriter<std::string> createStringWriter(const AddressRange& range);

// The temperature register of an MCP9804 sensor: bits 0-11 the magnitude in sixteenths of a degree,
// bit 12 the sign, bits 13-15 ignored. Without the signed format the sign bit is ignored, except
// that a zero magnitude with the sign bit reads as -0.0 in both formats.
double decodeMcp9804(std::uint16_t word, bool signedFormat);
// The register word of a finite value whose sixteenths fit 64 bits: magnitudes beyond 12 bits wrap
// (300.0 gives the word of 44.0). Empty for any other value, which has no register word.
std::optional<std::uint16_t> encodeMcp9804(double value);
RegisterReader<double> createMcp9804Reader(const AddressRange& range, bool signedFormat);
// Writes the word and a zero word. A value without register word is refused ("Value out of range!").
RegisterWriter<double> createMcp9804Writer(const AddressRange& range);
// The value the register will hold; a value without register word passes unchanged, for the range
// check to refuse.
RegisterTransform<double> createMcp9804Transform(bool signedFormat);

// An unsigned fixed-point field of a register word: `width` bits at `shift`, `fractionBits` of them
// after the binary point.
struct FixedPointField640 {
    unsigned fractionBits = 0;
    unsigned width = 0;
    unsigned shift = 0;

    std::uint32_t mask() const;
    double decode(std::uint32_t word) const;
    // The field bits of a finite value whose scaled value fits 64 bits, in place; wider values wrap.
    std::optional<std::uint32_t> encode(double value) const;
};
RegisterReader<double> createFixedPointReader(const AddressRange& range, const FixedPointField640& field);
// Reads the word, replaces the field and writes the word back. When the word cannot be read nothing
// is written and the read's error is the result. A value without field bits is refused as above,
// before anything is read.
RegisterWriter<double> createFixedPointWriter(const AddressRange& range, const FixedPointField640& field);
// The value the field will hold; a value without field bits passes unchanged, for the range check.
RegisterTransform<double> createFixedPointTransform(const FixedPointField640& field);
// The transform applied only to requests within [minimum, maximum]. A request outside the limits
// passes unchanged, so the limit check refuses it: snapped first, it would wrap around the register's
// width and a request far out of range (10.0 for a field of quarters in five bits) would be written as
// some value inside it.
RegisterTransform<double> boundTransformToLimits640(RegisterTransform<double> transform, double minimum,
                                                   double maximum);

// Bytes b0..b3 of the range: major b3, minor b2, patch b0 + 256 * b1.
RegisterReader<Version> createVersionReader(const AddressRange& range);

// The register mask of each enumeration these cores keep in a register; a model holder names its own.
template <typename E>
inline constexpr std::uint32_t registerMask640 = E::registerMask;
template <>
inline constexpr std::uint32_t registerMask640<AuxilaryPinTriggerMode> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<AuxilaryPinTriggerState> = 0x7;
template <>
inline constexpr std::uint32_t registerMask640<FirmwareType> = 0xF;
template <>
inline constexpr std::uint32_t registerMask640<Framerate> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<ImageGenerator> = 0x7;
template <>
inline constexpr std::uint32_t registerMask640<InternalShutterState> = 0x1;
template <>
inline constexpr std::uint32_t registerMask640<MotorFocusMode> = 0x7;
template <>
inline constexpr std::uint32_t registerMask640<OnucState> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<Plugin> = 0xF;
template <>
inline constexpr std::uint32_t registerMask640<ReticleMode> = 0x7;
template <>
inline constexpr std::uint32_t registerMask640<ShutterUpdateMode> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<TimeDomainAveraging> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<VideoFormat> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<VideoStandartCvbs> = 0x3;
template <>
inline constexpr std::uint32_t registerMask640<VideoStandartHdmi> = 0x3;

// The item whose register value is word 0 AND the mask; of two items with one register value the
// lower. Otherwise "Value out of range!" with the masked value.
template <typename E>
RegisterReader<typename E::Item> createEnumReader(const AddressRange& range)
{
    using Item = typename E::Item;
    return [range](connection::IDeviceInterface* device) -> ValueResult<Item> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<Item>(word);
        }
        const std::uint32_t value = word.value() & registerMask640<E>;
        if (const auto item = findItemByDeviceValue(E::nameTable, value)) {
            return *item;
        }
        return ValueResult<Item>::createError("Value out of range!", format("value: {}", value));
    };
}

// The item's register value as the whole word, without reading it first; an item the table lacks
// writes nothing ("Value out of range!" with the item's number).
template <typename E>
RegisterWriter<typename E::Item> createEnumWriter(const AddressRange& range)
{
    using Item = typename E::Item;
    return [range](connection::IDeviceInterface* device, const Item& item) -> VoidResult {
        const ValueResult<std::uint32_t> value = deviceValueOf(E::nameTable, item);
        if (!value.isOk()) {
            return value.toVoidResult();
        }
        const std::uint32_t word = value.value();
        return connection::writeWords(device, std::span<const std::uint32_t>(&word, 1), range.firstAddress,
                                      ProgressController());
    };
}

} // namespace core
