/*
 * Checks the enum holders of the two 640-class models against each other and against the shared
 * tables. It also covers the masked decoding of register words into items, the capacitance
 * normalization, and packing a PresetId into one 32-bit word and back. Each holder's nameTable
 * maps an item to an EnumDeviceEntry of display text, identifier and device value.
 * itemFromDeviceWord, deviceValueOf and the preset-word functions look items up in those tables,
 * so the expected register values here pin the tables themselves.
 */
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/format.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/models/red640a2/model_holders_red640a2.h"
#include "support/enum_table_check.h"

namespace {

using testing_support::expectEnumTable;

// Walks every row of the model table and finds the same item in the shared table with at(), which
// throws if the shared table lacks it. Only text and identifier are compared, so model-specific
// device values may differ freely.
template <typename Model, typename Shared>
void expectSameRowsAsShared()
{
    for (const auto& [item, entry] : Model::nameTable) {
        const auto& shared = Shared::nameTable.at(item);
        EXPECT_EQ(entry.displayText, shared.displayText);
        EXPECT_EQ(entry.identifier, shared.identifier);
    }
}

TEST(ModelHolders640Test, Tables)
{
    expectEnumTable<core::BaudrateDod640>(3);
    expectEnumTable<core::ImageEqualizationTypeDod640>(2);
    expectEnumTable<core::SensorCintDod640>(6);
    expectEnumTable<core::LensDod640>(14);
    expectEnumTable<core::LensVariantDod640>(4);
    expectEnumTable<core::PresetVersionDod640>(3);
    expectEnumTable<core::RangeDod640>(7);

    // Texts and identifiers come from the shared tables; only selection and register values differ.
    expectSameRowsAsShared<core::BaudrateDod640, core::BaudrateCommon>();
    expectSameRowsAsShared<core::ImageEqualizationTypeDod640, core::ImageEqualizationType>();
    expectSameRowsAsShared<core::LensDod640, core::Lens>();
    expectSameRowsAsShared<core::LensVariantDod640, core::LensVariant>();
    expectSameRowsAsShared<core::PresetVersionDod640, core::PresetVersion>();
    expectSameRowsAsShared<core::RangeDod640, core::Range>();

    using core::EnumDeviceEntry;
    // Spot checks of device values that are not list positions, such as the lens codes 0xF0 and
    // 0xC0 that reappear in the packed preset words below.
    EXPECT_EQ(core::BaudrateDod640::nameTable.at(core::Baudrate::B_3000000),
              (EnumDeviceEntry{"3000000", "B_3000000", 9}));
    EXPECT_EQ(core::SensorCintDod640::nameTable.at(core::SensorCint::CINT_4_5_GAIN_1_44),
              (EnumDeviceEntry{"4.5 pF (1.44x)", "CINT_4_5_GAIN_1_44", 3}));
    EXPECT_EQ(core::LensDod640::nameTable.at(core::Lens::NOT_DEFINED),
              (EnumDeviceEntry{"Undefined", "NOT_DEFINED", 0xF0}));
    EXPECT_EQ(core::LensDod640::nameTable.at(core::Lens::VAZ_50_150),
              (EnumDeviceEntry{"50-150 mm f/1.60", "VAZ_50_150", 0xC0}));
    EXPECT_EQ(core::RangeDod640::nameTable.at(core::Range::SUPER_GAIN),
              (EnumDeviceEntry{"Super gain", "SUPER_GAIN", 9}));
    EXPECT_FALSE(core::LensDod640::nameTable.contains(core::Lens::ZAV_9));

    // The codes are collected in the table's iteration order, so the comparison pins that order as
    // well as the three values.
    std::vector<std::uint32_t> versionCodes;
    for (const auto& [item, entry] : core::PresetVersionDod640::nameTable) {
        versionCodes.push_back(entry.deviceValue);
    }
    EXPECT_EQ(versionCodes, (std::vector<std::uint32_t>{0xF000, 0x1000, 0x0000}));

    // Both models' holders read the same rows.
    auto sameRows = [](const auto& a, const auto& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); };
    EXPECT_TRUE(sameRows(core::RangeDod640::nameTable, core::RangeRed640A2::nameTable));
    EXPECT_TRUE(sameRows(core::SensorCintDod640::nameTable, core::SensorCintRed640A2::nameTable));
    EXPECT_TRUE(sameRows(core::LensDod640::nameTable, core::LensRed640A2::nameTable));
}

TEST(ModelHolders640Test, RegisterFields)
{
    using Holder = core::SensorCintDod640;
    struct Case {
        std::uint32_t word;
        int item; // -1: "Value out of range!"
    };
    // Word 8 decodes like word 0, so the register mask drops bit 3; words 6 and 7 pass the mask
    // but have no row and give the out-of-range error.
    const Case cint[] = {
        {5, core::SensorCint::CINT_6_5_GAIN_1_00}, {0, core::SensorCint::CINT_1_5_GAIN_4_30},
        {8, core::SensorCint::CINT_1_5_GAIN_4_30}, {6, -1}, {7, -1},
    };
    for (const auto& c : cint) {
        const auto result = core::itemFromDeviceWord(Holder::nameTable, c.word, Holder::registerMask);
        if (c.item < 0) {
            EXPECT_EQ(result.getMessage(), "Value out of range!") << c.word;
        } else {
            EXPECT_EQ(result.value(), c.item) << c.word;
        }
    }

    using Baud = core::BaudrateRed640A2;
    EXPECT_EQ(core::itemFromDeviceWord(Baud::nameTable, 0x14, Baud::registerMask).value(), core::Baudrate::B_115200);
    EXPECT_FALSE(core::itemFromDeviceWord(Baud::nameTable, 5, Baud::registerMask).isOk());
    using Equalization = core::ImageEqualizationTypeDod640;
    using core::ImageEqualizationType;
    EXPECT_EQ(core::itemFromDeviceWord(Equalization::nameTable, 0x2, Equalization::registerMask).value(),
              ImageEqualizationType::AUTO_GAIN_CONTROL);
    EXPECT_EQ(core::itemFromDeviceWord(Equalization::nameTable, 0x3, Equalization::registerMask).value(),
              ImageEqualizationType::MANUAL_GAIN_CONTROL);

    // Capacitances these cores do not offer are written as 6.5 pF.
    using core::SensorCint;
    // Trace: CINT_1_0_GAIN_6_00 becomes CINT_6_5_GAIN_1_00, whose Dod640 device value is 5, the
    // same word that decodes to CINT_6_5 above; CINT_2_5, which these cores offer, passes
    // unchanged.
    EXPECT_EQ(core::normalizeSensorCint640(SensorCint::CINT_1_0_GAIN_6_00), SensorCint::CINT_6_5_GAIN_1_00);
    EXPECT_EQ(core::normalizeSensorCint640(SensorCint::CINT_2_5_GAIN_2_60), SensorCint::CINT_2_5_GAIN_2_60);
    const auto written = core::normalizeSensorCint640(SensorCint::CINT_1_0_GAIN_6_00);
    EXPECT_EQ(core::deviceValueOf(Holder::nameTable, written).value(), 5u);
}

TEST(ModelHolders640Test, PresetIdentifierWords)
{
    using L = core::Lens;
    using V = core::LensVariant;
    using P = core::PresetVersion;
    using R = core::Range;
    struct Case {
        std::uint32_t word;
        core::PresetId id;
    };
    // The low byte holds the lens code in its upper nibble and the range code in its lower nibble,
    // bits 12-15 the preset version and the top byte the lens variant. For example, 0x020000C9 is
    // lens 0xC0, range 9, version 0x0000 and variant 0x02.
    const Case packed[] = {
        {0x00000000, {L::VAZ_35, V::A, P::PRESET_VERSION_WITH_ONUC, R::R1}},
        {0x01001017, {L::VAZ_25, V::B, P::PRESET_VERSION_WITH_SNUC, R::HIGH_GAIN}},
        {0xFF00F0FF, {L::NOT_DEFINED, V::UNDEFINED, P::PRESET_VERSION_NOT_DEFINED, R::NOT_DEFINED}},
        {0x020000C9, {L::VAZ_50_150, V::C, P::PRESET_VERSION_WITH_ONUC, R::SUPER_GAIN}},
    };
    // Each case is checked both ways: packing the identifier gives the word, and unpacking the
    // word gives the identifier back.
    for (const auto& c : packed) {
        EXPECT_EQ(core::presetIdToWord640(c.id), c.word);
        EXPECT_EQ(core::presetIdFromWord640(c.word).value(), c.id) << c.word;
    }

    // Bits 8-11 and 16-23 are ignored when read.
    EXPECT_EQ(core::presetIdFromWord640(0x00FF0F00).value(), packed[0].id);
    // All-ones reads like 0xFF00F0FF once the ignored bits are dropped, so it gives the
    // all-undefined identifier.
    EXPECT_EQ(core::presetIdFromWord640(0xFFFFFFFF).value(), packed[2].id);

    // Lens field 0xD0; range field 3 with lens field 0xE0; preset version 0x2000; lens variant 0x03.
    for (const std::uint32_t word : {0x000000D0u, 0x000000E3u, 0x00002000u, 0x03000000u}) {
        // Each word holds one field value with no row, and the error detail carries the whole
        // word.
        EXPECT_EQ(core::presetIdFromWord640(word),
                  core::ValueResult<core::PresetId>::createError("Value out of range!",
                                                                 core::format("value: {}", word)));
    }
    // The detail prints the word in decimal: 0xD0 is 208.
    EXPECT_EQ(core::presetIdFromWord640(0x000000D0).getDetail(), "value: 208");

    // A 1280-class lens has no code here: nothing is packed.
    try {
        // ZAV_35 has no entry in the Dod640 lens table, so packing throws the map lookup's
        // std::out_of_range instead of returning a result; ADD_FAILURE is reached only if the call
        // returns.
        core::presetIdToWord640({L::ZAV_35, V::A, P::PRESET_VERSION_WITH_ONUC, R::R1});
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
}

} // namespace
