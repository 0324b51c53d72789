/*
 * Each create function captures its range, mask or field by value in a lambda that calls the
 * device interface and passes any transfer error on unchanged through errorAs or toVoidResult.
 * Readers decode word 0 of the range, or its bytes for text and versions, and writers encode and
 * write. The MCP9804 and fixed-point codecs share roundToInt64 for the step from double to
 * integer. Their transforms run encode and then decode, so a requested value is snapped to what
 * the register will hold before the limit check sees it.
 */
#include "core/models/common640/register_codecs_640.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

using connection::IDeviceInterface;

// 2^63: the first magnitude a 64-bit signed integer cannot hold.
constexpr double INT64_LIMIT = 9223372036854775808.0;

// round(value), halves away from zero, when it is finite and fits 64 bits.
std::optional<std::int64_t> roundToInt64(double value)
{
    // NaN and the infinities have no integer, so they are turned away before rounding.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::round(value);
    // The bound is asymmetric because -2^63 is the int64 minimum, while 2^63 is already one too
    // many. Casting a double outside this range is undefined, so it is checked first: 9.3e18 stays
    // 9.3e18 after rounding, is at least the limit and gives empty.
    if (rounded >= INT64_LIMIT || rounded < -INT64_LIMIT) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

// The refusal every writer returns when its encoder has no word, with the requested value in the
// detail text.
VoidResult noRegisterWord(double value)
{
    return VoidResult::createError("Value out of range!", format("value: {}", value));
}

} // namespace

std::string stringFromDeviceBytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) {
        // Everything below 0x20, and also 0x7F, is dropped wherever it stands: the bytes {'A',
        // 0x00, 'B'} give "AB".
        if (byte >= 0x20 && byte != 0x7F) {
            text.push_back(static_cast<char>(byte));
        }
    }
    return text;
}

RegisterReader<bool> createBoolReader(const AddressRange& range, std::uint32_t mask)
{
    return [range, mask](IDeviceInterface* device) -> ValueResult<bool> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<bool>(word);
        }
        return (word.value() & mask) != 0;
    };
}

RegisterWriter<bool> createBoolWriter(const AddressRange& range, std::uint32_t mask)
{
    return [range, mask](IDeviceInterface* device, const bool& value) {
        // The whole word is written, so any other bits in it end up zero.
        return writeWord(device, range.firstAddress, value ? mask : 0u);
    };
}

RegisterReader<unsigned int> createUnsignedReader(const AddressRange& range, std::uint32_t mask)
{
    return [range, mask](IDeviceInterface* device) -> ValueResult<unsigned int> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<unsigned int>(word);
        }
        // The masked bits keep their place: mask 0xF0 on word 0x35 gives 0x30, not 3.
        return word.value() & mask;
    };
}

RegisterWriter<unsigned int> createUnsignedWriter(const AddressRange& range)
{
    return [range](IDeviceInterface* device, const unsigned int& value) {
        return writeWord(device, range.firstAddress, value);
    };
}

RegisterReader<int> createSignedReader(const AddressRange& range)
{
    return [range](IDeviceInterface* device) -> ValueResult<int> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<int>(word);
        }
        // The top bit becomes the sign: 0xFFFFFFFF gives -1.
        return static_cast<int>(word.value());
    };
}

RegisterWriter<int> createSignedWriter(const AddressRange& range)
{
    return [range](IDeviceInterface* device, const int& value) {
        return writeWord(device, range.firstAddress, static_cast<std::uint32_t>(value));
    };
}

RegisterReader<std::string> createStringReader(const AddressRange& range)
{
    return [range](IDeviceInterface* device) -> ValueResult<std::string> {
        const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
        if (!bytes.isOk()) {
            return errorAs<std::string>(bytes);
        }
        return stringFromDeviceBytes(bytes.value());
    };
}

RegisterWriter<std::string> createStringWriter(const AddressRange& range)
{
    return [range](IDeviceInterface* device, const std::string& text) {
        // The range is inclusive: 0x100..0x10F gives 16 bytes, all zero to start with, so a
        // shorter text is followed by zeros.
        std::vector<std::uint8_t> bytes(static_cast<std::uint32_t>(range.lastAddress - range.firstAddress + 1), 0);
        // Text longer than the range is cut at the range's end.
        std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
        return connection::writeWords(device, std::span<const std::uint8_t>(bytes), range.firstAddress,
                                      ProgressController());
    };
}

double decodeMcp9804(std::uint16_t word, bool signedFormat)
{
    const int magnitude = word & 0x0FFF;
    const bool sign = (word & 0x1000) != 0;
    if (magnitude == 0 && sign) {
        return -0.0;
    }
    // In signed format the sign bit makes the 12-bit magnitude a two's-complement count. Word
    // 0x1FF0 has magnitude 4080, so 4080 - 4096 = -16 gives -1.0; unsigned, the same word gives
    // 255.0.
    const int sixteenths = signedFormat && sign ? magnitude - 4096 : magnitude;
    return sixteenths * 0.0625;
}

std::optional<std::uint16_t> encodeMcp9804(double value)
{
    // The value is counted in sixteenths: 25.3 * 16 = 404.8 rounds to 405, which decodes as
    // 25.3125.
    const std::optional<std::int64_t> sixteenths = roundToInt64(value * 16);
    if (!sixteenths) {
        return std::nullopt;
    }
    // A negative count wraps through the unsigned cast. -16 becomes 0xFF0, which with the sign bit
    // is 0x1FF0, the word that decodes back to -1.0 in signed format.
    const auto low = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*sixteenths) & 0x0FFF);
    // signbit is used rather than the sign of the count so that -0.0, and small negatives such as
    // -0.01 that round to zero sixteenths, set the sign bit and read back as -0.0.
    return static_cast<std::uint16_t>(low | (std::signbit(value) ? 0x1000 : 0));
}

RegisterReader<double> createMcp9804Reader(const AddressRange& range, bool signedFormat)
{
    return [range, signedFormat](IDeviceInterface* device) -> ValueResult<double> {
        const ValueResult<std::vector<std::uint16_t>> words =
            connection::readRange<std::uint16_t>(device, range, ProgressController());
        if (!words.isOk()) {
            return errorAs<double>(words);
        }
        return decodeMcp9804(words.value().front(), signedFormat);
    };
}

RegisterWriter<double> createMcp9804Writer(const AddressRange& range)
{
    return [range](IDeviceInterface* device, const double& value) {
        const std::optional<std::uint16_t> word = encodeMcp9804(value);
        if (!word) {
            return noRegisterWord(value);
        }
        // A zero 16-bit word is written after the register word, so the upper half of the 32-bit
        // register is cleared.
        const std::array<std::uint16_t, 2> words{*word, 0};
        return connection::writeWords(device, std::span<const std::uint16_t>(words), range.firstAddress,
                                      ProgressController());
    };
}

RegisterTransform<double> createMcp9804Transform(bool signedFormat)
{
    return [signedFormat](const double& value, const PropertyValues::Transaction&) {
        const std::optional<std::uint16_t> word = encodeMcp9804(value);
        // A value with no register word is returned unchanged, for the range check to refuse.
        return word ? decodeMcp9804(*word, signedFormat) : value;
    };
}

std::uint32_t FixedPointField640::mask() const
{
    // Counted in 64 bits so a 32-bit wide field does not shift past the word.
    const std::uint64_t ones = width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
    // Width 4 at shift 8 gives 0xF00.
    return static_cast<std::uint32_t>(ones << shift);
}

double FixedPointField640::decode(std::uint32_t word) const
{
    // With 2 fraction bits, width 5 and shift 0, word 0x1B is 27 / 4 = 6.75.
    return static_cast<double>((word & mask()) >> shift) / std::ldexp(1.0, static_cast<int>(fractionBits));
}

std::optional<std::uint32_t> FixedPointField640::encode(double value) const
{
    // ldexp scales the value by 2^fractionBits: 6.8 with 2 fraction bits is 27.2, which rounds to
    // 27.
    const std::optional<std::int64_t> scaled = roundToInt64(std::ldexp(value, static_cast<int>(fractionBits)));
    if (!scaled) {
        return std::nullopt;
    }
    // Bits above the width are dropped after the shift. With quarters in five bits, 9.0 gives 36 &
    // 31 = 4, that is 1.0. A negative value wraps in the same way: -1.0 gives -4, whose low five
    // bits are 28, that is 7.0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*scaled) << shift) & mask();
}

RegisterReader<double> createFixedPointReader(const AddressRange& range, const FixedPointField640& field)
{
    return [range, field](IDeviceInterface* device) -> ValueResult<double> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<double>(word);
        }
        return field.decode(word.value());
    };
}

RegisterWriter<double> createFixedPointWriter(const AddressRange& range, const FixedPointField640& field)
{
    return [range, field](IDeviceInterface* device, const double& value) {
        const std::optional<std::uint32_t> bits = field.encode(value);
        if (!bits) {
            return noRegisterWord(value);
        }
        // Without the word the other settings in it are unknown: a guessed word would clear them on the
        // core, so nothing is written.
        const ValueResult<std::uint32_t> old = connection::readWord(device, range);
        if (!old.isOk()) {
            return old.toVoidResult();
        }
        // Only the field's bits are replaced, so the other settings that share the word keep the
        // values just read.
        return writeWord(device, range.firstAddress, (old.value() & ~field.mask()) | *bits);
    };
}

RegisterTransform<double> createFixedPointTransform(const FixedPointField640& field)
{
    return [field](const double& value, const PropertyValues::Transaction&) {
        const std::optional<std::uint32_t> bits = field.encode(value);
        // Encoding and then decoding gives the value the field will actually hold.
        return bits ? field.decode(*bits) : value;
    };
}

RegisterTransform<double> boundTransformToLimits640(RegisterTransform<double> transform, double minimum,
                                                   double maximum)
{
    return [transform = std::move(transform), minimum, maximum](const double& value,
                                                                const PropertyValues::Transaction& transaction) {
        // NaN fails both comparisons, so it also passes unchanged to the limit check.
        return value >= minimum && value <= maximum ? transform(value, transaction) : value;
    };
}

RegisterReader<Version> createVersionReader(const AddressRange& range)
{
    return [range](IDeviceInterface* device) -> ValueResult<Version> {
        const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
        if (!bytes.isOk()) {
            return errorAs<Version>(bytes);
        }
        const std::vector<std::uint8_t>& b = bytes.value();
        // A read that returns fewer than four bytes has no version and is reported as a read
        // error.
        if (b.size() < 4) {
            return ValueResult<Version>::createError("Read error!", format("range: {}", range.toString()));
        }
        // The bytes {0x34, 0x12, 5, 2} give major 2, minor 5 and patch 0x1234, which is 4660.
        return Version(b[3], b[2], b[0] + 256u * b[1]);
    };
}

} // namespace core
