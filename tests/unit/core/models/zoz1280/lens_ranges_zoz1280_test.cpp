// The lens-range properties of the 1280-class set on the simulated core: identities shown for the
// selected and active preset index, the list of valid identities, and selecting by identity, which
// writes the index of the first listed preset that holds it.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_lens_range.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/types/property_ids.h"
#include "support/connection_checks.h"
#include "zoz1280_fixture.h"

namespace {

using core::PresetId;
using core::PropertiesZoz1280;
using core::PropertyIds;
using core::VoidResult;
using testing_support::expectError;
using Identities = std::vector<PresetId>;

// The identity reported when an index has no listed preset, or when no presets exist.
const PresetId NONE{core::Lens::NOT_DEFINED, core::LensVariant::UNDEFINED,
                    core::PresetVersion::PRESET_VERSION_NOT_DEFINED, core::Range::NOT_DEFINED};
const PresetId ZAV35_R1{core::Lens::ZAV_35, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                        core::Range::R1};
const PresetId ZAV50_R2{core::Lens::ZAV_50, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                        core::Range::R2};

// Bitmask of listed presets, in which bit n lists preset n.
constexpr std::uint32_t AVAILABLE = 0x900;
// Index of the active preset.
constexpr std::uint32_t ACTIVE = 0x904;
// Register whose index bits select a preset; the write test shows the other bits are kept.
constexpr std::uint32_t SELECTED = 0x90C;

class LensRangesZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    // Presets 1 and 4 hold ZAV50_R2, preset 2 ZAV35_R1, preset 3 a lens the core does not know.
    LensRangesZoz1280Test()
    {
        addPreset(1, ZAV50_R2);
        addPreset(2, ZAV35_R1);
        addPreset(4, ZAV50_R2);
        boost::json::object unknownLens = core::createPresetMetadata(ZAV35_R1, "HE25").value();
        unknownLens["lens"] = "L-ZAV-XX-HE25-A";
        core.files().addCborFile(core::presetMetadataPath(3), unknownLens);
    }

    void addPreset(unsigned int preset, const PresetId& id)
    {
        core.files().addCborFile(core::presetMetadataPath(preset), core::createPresetMetadata(id, "HE25").value());
    }

    // A fresh set on the core as it now stands.
    void attachWith(std::uint32_t available, std::uint32_t active, std::uint32_t selected)
    {
        setWord(AVAILABLE, available);
        setWord(ACTIVE, active);
        setWord(SELECTED, selected);
        // Any earlier set is disconnected before the new set attaches, so each case starts from a
        // fresh set that reads the registers as they now stand.
        if (set) {
            set->disconnect(set->createConnectionStateTransaction());
        }
        set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
        ASSERT_TRUE(attach(*set).isOk());
    }

    std::shared_ptr<PropertiesZoz1280> set;
};

TEST_F(LensRangesZoz1280Test, IdentitiesFollowTheListedPresets)
{
    // 0x1E lists presets 1 to 4. Preset 3 is dropped for its unknown lens, so the valid list is
    // {ZAV50_R2, ZAV35_R1, ZAV50_R2}. In the second case 0x04 lists only preset 2, so the active
    // index 1 maps to NONE.
    const struct {
        const char* name;
        std::uint32_t available, active, selected;
        PresetId activeId, selectedId;
        Identities valid;
    } cases[] = {
        {"listed presets in list order, duplicates kept, unknown lens left out", 0x1E, 2, 4, ZAV35_R1, ZAV50_R2,
         {ZAV50_R2, ZAV35_R1, ZAV50_R2}},
        {"an index the list lacks is no preset", 0x04, 1, 2, NONE, ZAV35_R1, {ZAV35_R1}},
        {"no presets", 0x00, 0, 0, NONE, NONE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attachWith(c.available, c.active, c.selected);
        EXPECT_EQ(read<PresetId>(*set, PropertyIds::ACTIVE_LENS_RANGE)->value(), c.activeId);
        EXPECT_EQ(read<PresetId>(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT)->value(), c.selectedId);
        EXPECT_EQ(read<Identities>(*set, PropertyIds::ALL_VALID_LENS_RANGES)->value(), c.valid);
    }
}

TEST_F(LensRangesZoz1280Test, AListedIndexWithoutAPresetIsAnError)
{
    // Presets 1 and 5 are listed, but the property is handed the adapters of presets 0 and 1 only.
    attachWith(0x22, 0, 5);
    // Adapters for presets 0 and 1 only, making the count 2, which index 5 exceeds.
    core::IPropertyAdapterPresetIds::PresetIdAdapters two;
    for (const unsigned int preset : {0u, 1u}) {
        two.push_back(std::dynamic_pointer_cast<core::PropertyAdapterValue<PresetId>>(
            set->getAdapters().at(PropertyIds::presetPresetId(preset))));
    }
    for (const core::PropertyId id : {PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ALL_VALID_LENS_RANGES}) {
        // Both properties that search the presets receive the shortened adapter list.
        dynamic_cast<core::IPropertyAdapterPresetIds&>(*set->getAdapters().at(id)).setPresetIdAdapters(two);
    }
    expectError(*read<Identities>(*set, PropertyIds::ALL_VALID_LENS_RANGES), "Invalid preset",
                "preset index: 5 presets count: 2", -1);
    expectError(*read<PresetId>(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT), "Invalid preset",
                "preset index: 5 presets count: 2", -1);

    // A match listed before the missing preset is found; a search that reaches it fails there.
    EXPECT_EQ(write(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV50_R2), VoidResult::createOk());
    // Preset 1 comes before 5 in the list, so the search stops there and writes 1.
    EXPECT_EQ(word(SELECTED), 1u);
    expectError(write(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV35_R1), "Invalid preset",
                "preset index: 5 presets count: 2", -1);
    // A search that reaches index 5 fails there and writes nothing, so the selection stays at 1.
    EXPECT_EQ(word(SELECTED), 1u);
}

TEST_F(LensRangesZoz1280Test, SelectingAnIdentityWritesTheFirstListedIndex)
{
    // 0xABCD0002 selects index 2; its upper bits let the test check that they survive a write.
    attachWith(0x1E, 2, 0xABCD0002);
    ASSERT_EQ(read<PresetId>(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT)->value(), ZAV35_R1);
    const std::size_t writes = requestsWith(Command::WRITE);
    // Already held: nothing is written.
    EXPECT_EQ(write(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV35_R1), VoidResult::createOk());
    // Selecting the identity already held sends no write request.
    EXPECT_EQ(requestsWith(Command::WRITE), writes);

    // Presets 1 and 4 both hold it: the first listed wins, and only the index bits change.
    EXPECT_EQ(write(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV50_R2), VoidResult::createOk());
    // The index bits change from 2 to 1 while the upper 0xABCD stays.
    EXPECT_EQ(word(SELECTED), 0xABCD0001u);
    EXPECT_EQ(read<PresetId>(*set, PropertyIds::SELECTED_LENS_RANGE_CURRENT)->value(), ZAV50_R2);

    // This lens and range match no listed preset, so selecting it is refused with a detail naming
    // the lens and the range.
    const PresetId unknown{core::Lens::ZAV_9, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                           core::Range::R3};
    // An identity with an undefined lens or an undefined range is refused before any preset
    // search.
    const PresetId noLens{core::Lens::NOT_DEFINED, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                          core::Range::NOT_DEFINED};
    const PresetId noRange{core::Lens::ZAV_50, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                           core::Range::NOT_DEFINED};
    const struct {
        core::PropertyId id;
        PresetId value;
        const char* message;
        const char* detail;
    } refused[] = {
        {PropertyIds::SELECTED_LENS_RANGE_CURRENT, noLens, "Lens not defined!", ""},
        {PropertyIds::SELECTED_LENS_RANGE_CURRENT, noRange, "Range not defined!", ""},
        {PropertyIds::SELECTED_LENS_RANGE_CURRENT, unknown, "Invalid lens range combination!",
         "preset for lens: 35 mm f/1.05 ZAV and range: +300 \xC2\xB0" "C ... +1500 \xC2\xB0" "C not found"},
        {PropertyIds::ACTIVE_LENS_RANGE, ZAV35_R1, "Unable to write!",
         "adapter in non-writable mode - property: ACTIVE_LENS_RANGE"},
    };
    const std::size_t before = requestsWith(Command::WRITE);
    for (const auto& c : refused) {
        expectError(write(*set, c.id, c.value), c.message, c.detail, -1, c.message);
    }
    // None of the refused writes sent a request, and the selection is unchanged.
    EXPECT_EQ(requestsWith(Command::WRITE), before);
    EXPECT_EQ(word(SELECTED), 0xABCD0001u);
}

} // namespace
