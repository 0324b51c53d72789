// The lens-range adapters in a property set with the direct task manager over an in-memory core:
// what they compute from the preset index and the preset identifiers, how handing over preset
// adapters exchanges their sources, and how a selection is checked and written as an index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_lens_range.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/adapters/property_adapter_value_device_simple_impl.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"
#include "support/word_adapter.h"

namespace {

using core::Lens;
using core::LensVariant;
using core::OptionalResult;
using core::PresetId;
using core::PresetVersion;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValues;
using core::Range;
using core::ValueResult;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::Status;
using testing_support::statusForAll;
using testing_support::TestProperties;
using testing_support::addWordAdapter;

using LensSet = TestProperties;
using Index = core::PropertyAdapterValueDeviceSimple<unsigned int>;
using PresetIdAdapter = core::PropertyAdapterValueDeviceSimple<PresetId>;
using Presets = core::IPropertyAdapterPresetIds::PresetIdAdapters;

// The two index registers and the preset table are placed apart, so the 16-byte preset records
// from 0x100 onward never overlap the index words.
constexpr std::uint32_t CURRENT_INDEX_REGISTER = 0x10;
constexpr std::uint32_t SELECTED_INDEX_REGISTER = 0x14;
constexpr std::uint32_t PRESETS_ADDRESS = 0x100;

// Fixes the variant to A and the version to SNUC, so the tests vary only the lens and the range.
PresetId preset(Lens::Item lens, Range::Item range)
{
    return PresetId{lens, LensVariant::A, PresetVersion::PRESET_VERSION_WITH_SNUC, range};
}

// Each preset record is 16 bytes; for example, index 2 starts at 0x100 + 32 = 0x120.
std::uint32_t presetAddress(std::uint32_t index)
{
    return PRESETS_ADDRESS + 16 * index;
}

// Four words per preset: lens, variant, version, range.
std::shared_ptr<PresetIdAdapter> addPresetId(TestProperties& properties, std::uint32_t index)
{
    const std::uint32_t address = presetAddress(index);
    // Registered as read-only: the writer is null and the status is READ. The address range covers
    // all four words of the record.
    auto adapter = std::make_shared<PresetIdAdapter>(
        PropertyIds::presetPresetId(index), statusForAll(Status::READ), properties.taskCreator(),
        core::connection::AddressRange{address, address + 15},
        [address](core::connection::IDeviceInterface* d) -> ValueResult<PresetId> {
            // Word i of the record is at address + 4 * i, and the words are taken in the order
            // lens, variant, version, range.
            const auto word = [&](std::uint32_t i) { return core::connection::readWord(d, address + 4 * i).value(); };
            return PresetId{Lens::Item(word(0)), LensVariant::Item(word(1)), PresetVersion::Item(word(2)),
                            Range::Item(word(3))};
        },
        nullptr);
    properties.addValueAdapter(std::make_shared<core::PropertyValue<PresetId>>(PropertyIds::presetPresetId(index)),
                               adapter);
    return adapter;
}

// The lens-range adapters are created without any preset adapters. Each test gives them presets
// through handOver before they compute anything.
class LensRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        currentIndex = addWordAdapter<unsigned int>(*properties, PropertyIds::CURRENT_PRESET_INDEX, CURRENT_INDEX_REGISTER,
                                                    statusForAll(Status::READ));
        selectedIndex =
            addWordAdapter<unsigned int>(*properties, PropertyIds::SELECTED_PRESET_INDEX_CURRENT,
                                                     SELECTED_INDEX_REGISTER, statusForAll(Status::READ_WRITE));
        // Presets 0 and 1 are fully defined for VAZ_35 (R1 and R2), preset 2 has no lens and
        // preset 3 has no range. So, read from the core, only the first two count as valid.
        const PresetId onCore[] = {preset(Lens::VAZ_35, Range::R1), preset(Lens::VAZ_35, Range::R2),
                                   preset(Lens::NOT_DEFINED, Range::R1), preset(Lens::VAZ_25, Range::NOT_DEFINED)};
        for (std::uint32_t i = 0; i < 4; ++i) {
            device->setWord(presetAddress(i), onCore[i].lens);
            device->setWord(presetAddress(i) + 4, onCore[i].lensVariant);
            device->setWord(presetAddress(i) + 8, onCore[i].presetVersion);
            device->setWord(presetAddress(i) + 12, onCore[i].range);
            presets.push_back(addPresetId(*properties, i));
        }
        const auto values = properties->getPropertyValues();
        // active follows CURRENT_PRESET_INDEX and selected follows SELECTED_PRESET_INDEX_CURRENT.
        // allValid takes no index and is built from the preset identifiers alone.
        active = std::make_shared<core::PropertyAdapterCurrentLensRangeVaz<LensSet>>(
            PropertyIds::ACTIVE_LENS_RANGE, statusForAll(Status::READ), properties->taskCreator(), values, currentIndex);
        selected = std::make_shared<core::PropertyAdapterSelectedLensRangeVaz<LensSet>>(
            PropertyIds::SELECTED_LENS_RANGE_CURRENT, statusForAll(Status::READ_WRITE), properties->taskCreator(), values,
            selectedIndex);
        allValid = std::make_shared<core::PropertyAdapterAllValidLensRangesVaz<LensSet>>(
            PropertyIds::ALL_VALID_LENS_RANGES, statusForAll(Status::READ), properties->taskCreator(), values);
        properties->addValueAdapter(std::make_shared<core::PropertyValue<PresetId>>(PropertyIds::ACTIVE_LENS_RANGE),
                                    active);
        properties->addValueAdapter(
            std::make_shared<core::PropertyValue<PresetId>>(PropertyIds::SELECTED_LENS_RANGE_CURRENT), selected);
        properties->addValueAdapter(
            std::make_shared<core::PropertyValue<std::vector<PresetId>>>(PropertyIds::ALL_VALID_LENS_RANGES), allValid);
        // Connected only after every adapter is registered, so the status of each adapter is
        // applied on connect.
        properties->connect(core::DeviceTypeDod640::USER);
    }

    // Gives one preset list to all three lens-range adapters through their shared preset-ids
    // interface, replacing any list they held before.
    void handOver(const Presets& list)
    {
        for (core::IPropertyAdapterPresetIds* adapter :
             std::vector<core::IPropertyAdapterPresetIds*>{selected.get(), active.get(), allValid.get()}) {
            adapter->setPresetIdAdapters(list);
        }
    }
    // Returns the first count preset adapters in index order; count must not exceed the four
    // presets set up.
    Presets firstPresets(std::size_t count) const { return Presets(presets.begin(), presets.begin() + count); }

    // Puts a result straight into the transaction's value for id without touching the core. The
    // dynamic_cast to a reference throws std::bad_cast if id holds another type.
    template <typename T>
    static void store(const PropertyValues::Transaction& values, PropertyId id, const OptionalResult<T>& result)
    {
        dynamic_cast<core::PropertyValue<T>&>(*values.getValue(id)).setValue(result);
    }

    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    std::shared_ptr<Index> currentIndex;
    std::shared_ptr<Index> selectedIndex;
    std::vector<std::shared_ptr<core::PropertyAdapterValue<PresetId>>> presets;
    std::shared_ptr<core::PropertyAdapterCurrentLensRangeVaz<LensSet>> active;
    std::shared_ptr<core::PropertyAdapterSelectedLensRangeVaz<LensSet>> selected;
    std::shared_ptr<core::PropertyAdapterAllValidLensRangesVaz<LensSet>> allValid;
};

// With two presets and index 1, the result is preset 1's stored identifier. Index 2 equals the
// count, and since only 0 and 1 are valid it is refused, as is 3. An empty index gives an empty
// result, and an index error is passed on unchanged. With no presets at all, even index 0 is
// refused.
TEST_F(LensRangeTest, RangeAtTheIndexIsThatPresetsStoredIdentifier)
{
    const auto stored = OptionalResult<PresetId>(ValueResult<PresetId>(preset(Lens::VAZ_14, Range::R3)));
    const auto indexError = core::makeOptionalError<unsigned int>("Read error!", "no response");
    const struct {
        const char* name;
        std::size_t presetCount;
        OptionalResult<unsigned int> index;
        OptionalResult<PresetId> expected;
    } cases[] = {
        {"no index", 2, {}, {}},
        {"index error", 2, indexError, core::makeOptionalError<PresetId>("Read error!", "no response")},
        {"no presets handed over", 0, ValueResult<unsigned int>(0u),
         core::makeOptionalError<PresetId>("Invalid preset", "preset index: 0 presets count: 0")},
        {"index equal to the count", 2, ValueResult<unsigned int>(2u),
         core::makeOptionalError<PresetId>("Invalid preset", "preset index: 2 presets count: 2")},
        {"index beyond the count", 2, ValueResult<unsigned int>(3u),
         core::makeOptionalError<PresetId>("Invalid preset", "preset index: 3 presets count: 2")},
        {"last preset", 2, ValueResult<unsigned int>(1u), stored},
        {"preset without stored identifier", 2, ValueResult<unsigned int>(0u), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handOver(firstPresets(c.presetCount));
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& values = open.getValuesTransaction();
        // In every case preset 0 is empty and preset 1 holds VAZ_14/R3, so the index alone decides
        // the outcome; index 0 therefore gives an empty result.
        store(values, PropertyIds::presetPresetId(0), OptionalResult<PresetId>());
        store(values, PropertyIds::presetPresetId(1), stored);
        store(values, PropertyIds::CURRENT_PRESET_INDEX, c.index);
        // The direct calculation is given an empty previous value. The next check shows that the
        // set holds the same result for ACTIVE_LENS_RANGE once its sources have been stored.
        EXPECT_EQ(active->calculateValue({}, values), c.expected);
        EXPECT_EQ(values.getValue<PresetId>(PropertyIds::ACTIVE_LENS_RANGE), c.expected);
    }
}

// A preset counts only when both its lens and its range are defined. In the first case presets 1
// and 2 drop out, and the rest keep their preset order. An empty preset result makes the whole
// list empty, while an error ahead of an empty result gives that error.
TEST_F(LensRangeTest, AllValidRangesNeedEveryPresetAndSkipUndefinedOnes)
{
    handOver(firstPresets(4));
    const auto undefined = OptionalResult<PresetId>(ValueResult<PresetId>(preset(Lens::NOT_DEFINED, Range::NOT_DEFINED)));
    const auto defined = [](Lens::Item lens, Range::Item range) {
        return OptionalResult<PresetId>(ValueResult<PresetId>(preset(lens, range)));
    };
    const struct {
        const char* name;
        std::vector<OptionalResult<PresetId>> stored;
        OptionalResult<std::vector<PresetId>> expected;
    } cases[] = {
        {"defined ones in preset order",
         {defined(Lens::VAZ_35, Range::R2), defined(Lens::NOT_DEFINED, Range::R1), defined(Lens::VAZ_25, Range::NOT_DEFINED),
          defined(Lens::VAZ_14, Range::R1)},
         ValueResult<std::vector<PresetId>>(
             std::vector<PresetId>{preset(Lens::VAZ_35, Range::R2), preset(Lens::VAZ_14, Range::R1)})},
        {"all undefined", {undefined, undefined, undefined, undefined},
         ValueResult<std::vector<PresetId>>(std::vector<PresetId>{})},
        {"one without result", {defined(Lens::VAZ_35, Range::R2), undefined, {}, undefined}, {}},
        {"one error",
         {defined(Lens::VAZ_35, Range::R2), core::makeOptionalError<PresetId>("Read error!", "busy"), {}, undefined},
         core::makeOptionalError<std::vector<PresetId>>("Read error!", "busy")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto open = properties->createTransaction();
        // All four identifiers are stored for every case, so each result comes only from the
        // table.
        for (std::uint32_t i = 0; i < 4; ++i) {
            store(open.getValuesTransaction(), PropertyIds::presetPresetId(i), c.stored[i]);
        }
        EXPECT_EQ(open.getValuesTransaction().getValue<std::vector<PresetId>>(PropertyIds::ALL_VALID_LENS_RANGES),
                  c.expected);
    }
}

TEST_F(LensRangeTest, HandingOverPresetsExchangesTheSources)
{
    // The sources of active are its index property plus one identifier per preset handed over.
    handOver(firstPresets(4));
    std::set<PropertyId> expected{PropertyIds::CURRENT_PRESET_INDEX};
    for (std::uint32_t i = 0; i < 4; ++i) {
        expected.insert(PropertyIds::presetPresetId(i));
    }
    EXPECT_EQ(active->getSourcePropertyIds(), expected);
    // The list already held, handed over again: the same sources.
    active->setPresetIdAdapters(active->getPresetIdAdapters());
    EXPECT_EQ(active->getSourcePropertyIds(), expected);

    // A shorter list removes presets 2 and 3 from the sources of every adapter, and allValid never
    // has an index among its sources.
    handOver(firstPresets(2));
    EXPECT_EQ(active->getSourcePropertyIds(),
              (std::set<PropertyId>{PropertyIds::CURRENT_PRESET_INDEX, PropertyIds::presetPresetId(0),
                                    PropertyIds::presetPresetId(1)}));
    EXPECT_EQ(allValid->getSourcePropertyIds(),
              (std::set<PropertyId>{PropertyIds::presetPresetId(0), PropertyIds::presetPresetId(1)}));

    // Reading a lens range reads its index and the presets handed over; the value follows.
    device->setWord(CURRENT_INDEX_REGISTER, 1);
    // With index 1 and presets 0 and 1 read from the core, active is VAZ_35/R2 and allValid lists
    // both VAZ_35 presets. Presets 2 and 3 were not handed over, so their undefined fields play no
    // part.
    const auto open = properties->createTransaction();
    EXPECT_EQ(active->getValue(open.getValuesTransaction()),
              ValueResult<PresetId>(preset(Lens::VAZ_35, Range::R2)));
    EXPECT_EQ(allValid->getValue(open.getValuesTransaction()),
              ValueResult<std::vector<PresetId>>(
                  std::vector<PresetId>{preset(Lens::VAZ_35, Range::R1), preset(Lens::VAZ_35, Range::R2)}));
}

// Candidates are refused in order: an undefined lens first (even when the range is also
// undefined), then an undefined range, then a pair that no preset holds. No refusal writes
// anything.
TEST_F(LensRangeTest, SelectionIsCheckedInOrderAndWrittenAsTheIndex)
{
    handOver(firstPresets(4));
    const struct {
        const char* name;
        PresetId candidate;
        VoidResult expected;
    } refused[] = {
        {"lens and range undefined", preset(Lens::NOT_DEFINED, Range::NOT_DEFINED),
         VoidResult::createError("Lens not defined!", "")},
        {"range undefined", preset(Lens::VAZ_35, Range::NOT_DEFINED), VoidResult::createError("Range not defined!", "")},
        {"no preset holds it", preset(Lens::VAZ_25, Range::R1),
         VoidResult::createError("Invalid lens range combination!",
                                 "preset for lens: 25 mm f/1.20 and range: -50 \xC2\xB0" "C ... +160 \xC2\xB0" "C not found")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto open = properties->createTransaction();
        EXPECT_EQ(selected->setValue(c.candidate, open.getValuesTransaction()), c.expected);
        EXPECT_EQ(device->writeCount(), 0u);
    }
    {
        const auto open = properties->createTransaction();
        // VAZ_35/R2 is preset 1, so the selection is written as 1 to the selected index register.
        EXPECT_EQ(selected->setValue(preset(Lens::VAZ_35, Range::R2), open.getValuesTransaction()),
                  VoidResult::createOk());
        EXPECT_EQ(open.getValuesTransaction().getValue<PresetId>(PropertyIds::SELECTED_LENS_RANGE_CURRENT),
                  ValueResult<PresetId>(preset(Lens::VAZ_35, Range::R2)));
    }
    EXPECT_EQ(device->word(SELECTED_INDEX_REGISTER), 1u);
    EXPECT_EQ(device->writeCount(), 1u);
    {
        // Already selected: nothing written.
        const auto open = properties->createTransaction();
        // Selecting the preset that is already selected returns ok and adds no write, as the
        // unchanged count of one shows.
        EXPECT_EQ(selected->setValue(preset(Lens::VAZ_35, Range::R2), open.getValuesTransaction()),
                  VoidResult::createOk());
    }
    EXPECT_EQ(device->writeCount(), 1u);

    // The index write's outcome is the selection's, reported under the selection's own identifier.
    std::vector<std::pair<unsigned long long, std::string>> reported;
    // Records the number and message of each finished write reported for the selection.
    selected->writeFinished.connect([&](unsigned long long number, const std::string& message, const std::string&) {
        reported.emplace_back(number, message);
    });
    // From here every write fails. setValue still returns ok, and the failure shows only in
    // writeFinished and in the last write result.
    device->failWrites(VoidResult::createError("Write error!", "refused"));
    {
        const auto open = properties->createTransaction();
        EXPECT_EQ(selected->setValue(preset(Lens::VAZ_35, Range::R1), open.getValuesTransaction()),
                  VoidResult::createOk());
    }
    EXPECT_EQ(reported, (std::vector<std::pair<unsigned long long, std::string>>{
                            {PropertyIds::SELECTED_LENS_RANGE_CURRENT.getIndex(), "Write error!"}}));
    EXPECT_EQ(selected->getLastWriteResult(), VoidResult::createError("Write error!", "refused"));
}

} // namespace
