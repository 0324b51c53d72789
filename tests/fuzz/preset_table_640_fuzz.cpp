// A 640-class core's preset table against arbitrary answers: each input attaches a core, whose table
// the reader reads (the header, every attribute's address) and turns into the per-preset properties
// with the Dod640's builders; then the lens ranges and every preset identifier are read.
//
// Input: bytes 0-3 the header ({attribute count, -, preset count, -}); the rest, eight bytes at a time,
// the address the core answers to each attribute request in turn (0 once the input is used up) and
// the word stored there, which identifiers and time stamps read. The reader must succeed whatever the
// table says, serve at most 16 presets, give every served preset its identifier, and leave the lens
// ranges readable.
//
// The reader runs on a small property set over the test memory device, with the steps of the Dod640's
// attach that concern the table: a connection-state transaction that drops the previous presets and
// establishes the user firmware, and the table read inside it. The rest of a whole Dod640 attach
// (identification, access of every other property, the serial protocol) took nearly all of each
// input's time and reads nothing of the table. The set, with the preset index registers and the
// lens-range properties over them, serves the whole run, as the target object keeps its set across
// connections; each input's core starts with empty memory.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/models/common640/presets_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/outcome.h"
#include "support/memory_device.h"
#include "support/test_properties.h"

namespace {

using Ids = core::PropertyIds;

struct PresetFixture {
    std::shared_ptr<testing_support::MemoryDevice> device = std::make_shared<testing_support::MemoryDevice>();
    std::shared_ptr<testing_support::TestProperties> properties = testing_support::TestProperties::create(device);
    core::MemorySpaceDod640 memory{core::DeviceTypeDod640::USER};
    core::BuilderContext640 context{
        {core::DeviceTypeDod640::USER, core::DeviceTypeDod640::ADMIN, core::DeviceTypeDod640::LOADER},
        properties->taskCreator()};
    core::PresetBuilders640 builders = core::presetBuildersDod640(
        context,
        [set = properties.get()](const core::ValueAdapterPair& pair) {
            set->addValueAdapter(pair.value, pair.adapter);
        },
        [set = properties.get(), space = &memory](const core::AddressRange& range, core::PropertyId id) {
            return core::checkAddressRangeConflictsDod640(*set, *space, range, id);
        });
    core::PresetTable640 table;

    PresetFixture()
    {
        properties->addWordProperty(Ids::SELECTED_PRESET_INDEX_CURRENT, 0x00000A00);
        properties->addWordProperty(Ids::SELECTED_PRESET_INDEX_IN_FLASH,
                                    0x00000A00 + core::PropertiesDod640::FLASH_TWIN_OFFSET);
        properties->addWordProperty(Ids::CURRENT_PRESET_INDEX, 0x00000A04);
        for (const core::ValueAdapterPair& pair : core::makeLensRangeAdapters640(*properties, context)) {
            properties->addValueAdapter(pair.value, pair.adapter);
        }
    }

    // As an attach drops the presets of the core before and reads those of the new one.
    void attach(const std::optional<core::DeviceType>& deviceType)
    {
        const auto state = properties->createConnectionStateTransaction();
        table.removeAll(*properties);
        state->setDeviceType(deviceType);
        if (deviceType) {
            table.build(*properties, device.get(), builders,
                        state->getConnectionExclusiveTransaction().getPropertiesTransaction());
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    static PresetFixture fixture;
    testing_support::MemoryDevice& device = *fixture.device;
    device.setBytes(core::PRESET_TABLE_HEADER_640, std::vector<std::uint8_t>(data, data + 4));
    // The core answers a request (written just before) when its answer is read.
    struct Answers {
        const std::uint8_t* next;
        const std::uint8_t* end;
    } answers{data + 4, data + size};
    device.setReadHook([&device, &answers](std::uint32_t address) {
        if (address != core::PRESET_ATTRIBUTE_ANSWER_640) {
            return;
        }
        std::array<std::uint8_t, 8> answer{};
        if (answers.end - answers.next >= 8) {
            std::copy_n(answers.next, 8, answer.begin());
            answers.next += 8;
        }
        const std::span<const std::uint8_t> bytes(answer);
        device.write(bytes.first(4), core::PRESET_ATTRIBUTE_ANSWER_640, {});
        const std::uint32_t placed = sim::readLittleEndian32(bytes);
        if (placed <= 0xFFFFFFFC) {
            device.write(bytes.last(4), placed, {});
        }
    });

    fixture.attach(core::DeviceTypeDod640::USER);
    const auto& properties = fixture.properties;
    const unsigned presets = fixture.table.getPresetCount();
    if (presets > Ids::PRESET_COUNT) {
        throw std::logic_error("more presets than identifiers");
    }
    {
        const auto transaction = properties->createTransaction();
        for (unsigned index = 0; index < presets; ++index) {
            if (!properties->getAdapters().contains(Ids::presetPresetId(index))) {
                throw std::logic_error("a served preset without identifier");
            }
            transaction.getValue<core::PresetId>(Ids::presetPresetId(index));
            transaction.getPropertyValueAsString(Ids::presetTimestamp(index));
        }
        const auto all = transaction.getValue<std::vector<core::PresetId>>(Ids::ALL_VALID_LENS_RANGES);
        if (all && all->isOk() && all->value().size() > presets) {
            throw std::logic_error("more lens ranges than presets");
        }
        transaction.getValue<core::PresetId>(Ids::ACTIVE_LENS_RANGE);
    }

    // The core and what it answered end with the input.
    fixture.attach(std::nullopt);
    device.setReadHook({});
    device.clear();
    return 0;
}
