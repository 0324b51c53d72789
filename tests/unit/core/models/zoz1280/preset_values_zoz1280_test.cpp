// The checks and texts of the 1280-class preset values: counts and limits refused with their
// details, and texts that never fail, not even for identifier fields outside their tables.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/zoz1280/preset_values_zoz1280.h"
#include "support/connection_checks.h"

namespace {

using core::VoidResult;
using testing_support::expectError;

// Checks that the 1280-class preset validators accept exact sizes and GSK values up to 1023, and
// refuse anything else with a message and detail. It also checks that the text formatters render a
// table size, an index list and a preset identifier. Each case's result is computed when the array
// is built, and the loop only inspects the stored results. A case whose message is null must be
// accepted.
TEST(PresetValuesZoz1280Test, ChecksRefuseWrongCountsAndGskValuesAboveTheLimit)
{
    std::vector<std::uint16_t> gsk(256, 1023);
    // Two entries exceed the limit. The expected detail names 1024, so the report carries the
    // first out-of-range value in table order: index 9 comes before index 20, which holds 2000.
    gsk[9] = 1024;
    gsk[20] = 2000;
    const struct {
        const char* name;
        VoidResult result;
        const char* message; // nullptr: accepted
        const char* detail;
    } cases[] = {
        {"full matrix", core::validatePresetMatrix(core::SnucMatrix{std::vector<float>(1310720)}), nullptr, ""},
        {"short matrix", core::validatePresetMatrix(core::NucMatrix{std::vector<float>(1310719)}), "Invalid matrix!",
         "size: 1310719 expected: 1310720"},
        {"GSK at the limit", core::validatePresetGskTable(core::GskTable{std::vector<std::uint16_t>(256, 1023)}),
         nullptr, ""},
        {"first GSK above the limit", core::validatePresetGskTable(core::GskTable{gsk}), "GSK value out of range!",
         "value: 1024 min: 0 max: 1023"},
        {"GSK count before values", core::validatePresetGskTable(core::GskTable{std::vector<std::uint16_t>(257, 5000)}),
         "Invalid table!", "size: 257 expected: 256"},
        {"SNUC pairs", core::validatePresetSnucTable(core::SnucTable{std::vector<std::pair<float, float>>(255)}),
         "Invalid table!", "size: 255 expected: 256"},
    };
    for (const auto& c : cases) {
        if (c.message == nullptr) {
            EXPECT_TRUE(c.result.isOk()) << c.name;
        } else {
            expectError(c.result, c.message, c.detail, -1, c.name);
        }
    }
}

TEST(PresetValuesZoz1280Test, Texts)
{
    EXPECT_EQ(core::formatTableSize(core::SnucTable{std::vector<std::pair<float, float>>(256)}), "Table size: 256");
    EXPECT_EQ(core::formatPresetIndexes({3}), "3");
    // Lens 99 and Range -1 lie outside their name tables. The expected text shows them as plain
    // numbers instead of failing.
    const core::PresetId raw{static_cast<core::Lens::Item>(99), core::LensVariant::C,
                             core::PresetVersion::PRESET_VERSION_WITH_ONUC, static_cast<core::Range::Item>(-1)};
    EXPECT_EQ(core::formatPresetId(raw), "Lens: 99, LensVariant: C, Version: ONUC, Name: -1");
}

} // namespace
