// The 640-class register readers and writers against arbitrary register contents and requests.
//
// Input: byte 0 picks the range length (1 to 64 bytes), bytes 1-2 the fixed-point field (fraction
// bits, width, shift), bytes 3-10 a requested double (any bit pattern: NaN and infinities included);
// the rest is the device memory from address 0, zero-filled up to the range. Every reader must answer
// a value or an error; every writer must refuse or write; what a transform gives must be what the
// register then reads back; and a composite register (contrast and brightness, image flip) written
// with what it read reads the same again.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/models/common640/composite_builders_640.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/properties/property_values.h"

namespace {

// Device memory of a fixed size; an access beyond it fails as a core refuses a wrong address.
class BufferDevice : public core::connection::IDeviceInterface {
public:
    explicit BufferDevice(std::vector<std::uint8_t> memory) : IDeviceInterface(0), memory_(std::move(memory)) {}

    core::VoidResult read(std::span<std::uint8_t> data, std::uint32_t address, core::ProgressController) override
    {
        if (!inside(address, data.size())) {
            return core::VoidResult::createError("Read error!", "outside");
        }
        std::copy_n(memory_.begin() + address, data.size(), data.begin());
        return core::VoidResult::createOk();
    }
    core::VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address, core::ProgressController) override
    {
        if (!inside(address, data.size())) {
            return core::VoidResult::createError("Write error!", "outside");
        }
        std::copy(data.begin(), data.end(), memory_.begin() + address);
        return core::VoidResult::createOk();
    }
    core::ValueResult<std::vector<std::uint8_t>> readChunk(std::uint32_t, core::ProgressController) override
    {
        return core::ValueResult<std::vector<std::uint8_t>>::createError("Read error!", "unused");
    }

private:
    bool inside(std::uint64_t address, std::uint64_t count) const { return address + count <= memory_.size(); }

    std::vector<std::uint8_t> memory_;
};

template <typename Result>
void touch(const Result& result)
{
    if (result.isOk()) {
        (void)result.value();
    } else if (result.getMessage().empty()) {
        throw std::logic_error("error without message");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 11) {
        return 0;
    }
    const std::uint32_t length = 1u + data[0] % 64;
    const core::FixedPointField640 field{data[1] % 17u, 1u + data[2] % 32u, data[2] / 32u % 32u};
    double requested = 0;
    std::memcpy(&requested, data + 3, sizeof(requested));
    std::vector<std::uint8_t> memory(data + 11, data + size);
    memory.resize(std::max<std::size_t>(memory.size(), length));

    BufferDevice device(memory);
    const core::AddressRange range{0, length - 1};
    touch(core::createBoolReader(range, 0x1)(&device));
    touch(core::createUnsignedReader(range, 0xFF)(&device));
    touch(core::createSignedReader(range)(&device));
    touch(core::createStringReader(range)(&device));
    touch(core::createVersionReader(range)(&device));
    touch(core::createMcp9804Reader(range, true)(&device));
    touch(core::createFixedPointReader(range, field)(&device));
    touch(core::createEnumReader<core::Plugin>(range)(&device));
    touch(core::createEnumReader<core::SensorCintDod640>(range)(&device));
    touch(core::createEnumReader<core::BaudrateDod640>(range)(&device));
    touch(core::createConbrightReader(range)(&device));
    touch(core::createImageFlipReader(range)(&device));

    const auto values = core::PropertyValues::create();
    const core::PropertyValues::Transaction transaction = values->createTransaction();
    // The round trips need the register the writer writes: a whole 32-bit word.
    if (length < 4) {
        return 0;
    }
    const double mcp = core::createMcp9804Transform(true)(requested, transaction);
    if (core::createMcp9804Writer(range)(&device, mcp).isOk()) {
        const double back = core::createMcp9804Reader(range, true)(&device).value();
        if (back != mcp && !(std::isnan(back) && std::isnan(mcp))) {
            throw std::logic_error("MCP9804 register does not hold the transformed value");
        }
    } else if (std::isfinite(mcp) && std::abs(mcp) < 1e15) {
        throw std::logic_error("MCP9804 writer refused a representable value");
    }
    const double fixed = core::createFixedPointTransform(field)(requested, transaction);
    if (core::createFixedPointWriter(range, field)(&device, fixed).isOk()) {
        if (core::createFixedPointReader(range, field)(&device).value() != fixed) {
            throw std::logic_error("fixed-point field does not hold the transformed value");
        }
    }
    // A composite read back after writing what was read holds the same fields.
    const core::ValueResult<core::Conbright> conbright = core::createConbrightReader(range)(&device);
    if (conbright.isOk() && core::createConbrightWriter(range)(&device, conbright.value()).isOk() &&
        !(core::createConbrightReader(range)(&device) == conbright)) {
        throw std::logic_error("contrast and brightness do not survive a write");
    }
    const core::ValueResult<core::ImageFlip> flip = core::createImageFlipReader(range)(&device);
    if (flip.isOk() && core::createImageFlipWriter(range)(&device, flip.value()).isOk() &&
        !(core::createImageFlipReader(range)(&device) == flip)) {
        throw std::logic_error("image flip does not survive a write");
    }
    touch(core::createStringReader(range)(&device));
    (void)core::createStringWriter(range)(&device, std::string(memory.begin(), memory.end()));
    return 0;
}
