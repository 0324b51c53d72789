// The 640-class composite registers (image flip, contrast and brightness) and the
// fixed-point writer against arbitrary register contents and requests.
//
// Input: byte 0 picks the range length (1 to 16 bytes), bytes 1-2 the fixed-point field (fraction
// bits, width, shift), bytes 3-10 a requested double (any bit pattern), byte 11 whether reads fail;
// the rest is the device memory from address 0. Every reader must answer a value or an error; the
// fixed-point writer must either leave the bits outside its field as they were or write nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/models/common640/composite_builders_640.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/image_flip.h"
#include "support/memory_device.h"
#include "support/test_properties.h"

namespace {

// A property set over a memory device with the composite adapters of one range length, built once per
// run: building and registering the adapters costs far more than reading them. Every input rewrites
// the device memory up to the furthest byte an earlier input wrote, sets the read failure, and forces
// the reads, so nothing read for an earlier input is left in the values. (The composite adapters also
// keep the first structure they received as the base of component edits, which no input makes.)
struct Fixture {
    std::shared_ptr<testing_support::MemoryDevice> device = std::make_shared<testing_support::MemoryDevice>();
    std::shared_ptr<testing_support::TestProperties> properties = testing_support::TestProperties::create(device);
    std::size_t written = 0;

    explicit Fixture(const core::AddressRange& range)
    {
        const core::BuilderContext640 context{{core::DeviceTypeDod640::USER, core::DeviceTypeDod640::ADMIN,
                                               core::DeviceTypeDod640::LOADER},
                                              properties->taskCreator()};
        const core::AccessPairs640 access{core::DeviceFlags640::MAIN, core::ModeFlags640::ANY,
                                          core::DeviceFlags640::MAIN, core::ModeFlags640::ANY};
        for (const auto& pairs :
             {core::makeImageFlipAdapters640(context, properties->getPropertyValues(),
                                             core::PropertyIds::IMAGE_FLIP_CURRENT,
                                             core::PropertyIds::FLIP_IMAGE_HORIZONTALLY_CURRENT,
                                             core::PropertyIds::FLIP_IMAGE_VERTICALLY_CURRENT, range, access),
              core::makeConbrightAdapters640(context, properties->getPropertyValues(),
                                             core::PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT,
                                             core::PropertyIds::MGC_CONTRAST_CURRENT,
                                             core::PropertyIds::MGC_BRIGHTNESS_CURRENT, range, access)}) {
            for (const core::ValueAdapterPair& pair : pairs) {
                properties->addValueAdapter(pair.value, pair.adapter);
            }
        }
        properties->connect(core::DeviceTypeDod640::USER);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12) {
        return 0;
    }
    const std::uint32_t length = 1u + data[0] % 16;
    const core::FixedPointField640 field{data[1] % 17u, 1u + data[2] % 32u, data[2] / 32u % 32u};
    double requested = 0;
    std::memcpy(&requested, data + 3, sizeof(requested));
    const bool failReads = (data[11] & 1) != 0;

    const core::AddressRange range{0, length - 1};
    static std::array<std::unique_ptr<Fixture>, 16> fixtures;
    std::unique_ptr<Fixture>& slot = fixtures[length - 1];
    if (!slot) {
        slot = std::make_unique<Fixture>(range);
    }
    Fixture& fixture = *slot;
    const std::shared_ptr<testing_support::MemoryDevice>& device = fixture.device;
    const std::shared_ptr<testing_support::TestProperties>& properties = fixture.properties;
    std::vector<std::uint8_t> memory(data + 12, data + size);
    fixture.written = std::max(fixture.written, memory.size());
    memory.resize(fixture.written, 0);
    device->failReads(std::nullopt);
    device->setBytes(0, memory);
    if (failReads) {
        device->failReads(core::VoidResult::createError("Read error!", "fuzz"));
    }
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(core::PropertyIds::IMAGE_FLIP_CURRENT);
        transaction.forceReadProperty(core::PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT);
        (void)transaction.getValue<core::ImageFlip>(core::PropertyIds::IMAGE_FLIP_CURRENT);
        (void)transaction.getValue<core::Conbright>(core::PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT);
    }

    if (length < 4) {
        return 0;
    }
    const std::uint32_t before = device->word(0);
    const std::size_t writes = device->writeCount();
    const core::VoidResult written = core::createFixedPointWriter(range, field)(device.get(), requested);
    if (!written.isOk()) {
        if (device->writeCount() != writes || device->word(0) != before) {
            throw std::logic_error("a refused fixed-point write changed the register");
        }
    } else if ((device->word(0) & ~field.mask()) != (before & ~field.mask())) {
        throw std::logic_error("a fixed-point write changed bits outside its field");
    }
    return 0;
}
