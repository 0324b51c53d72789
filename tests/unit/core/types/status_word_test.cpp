/*
 * Checks how three status-word classes decode a raw 32-bit device word: the type of device it
 * reports, its single-bit flags, its ready text and equality. The first test drives all three
 * decoders from one table of words. Kind states the expected type independently of model, and
 * typeOfKind turns it into each model's own constant. The 640-class and 1280-class cores are
 * checked against separate expectation columns because they lay their bits out differently.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/types/device_types.h"
#include "core/types/status_dod640.h"
#include "core/types/status_red640a2.h"
#include "core/types/status_zoz1280.h"

namespace {

// A model-neutral expected type, so one table row can give the 640-class and 1280-class
// expectations side by side.
enum Kind { NONE, USER, ADMIN, LOADER };

template <typename Constants>
std::optional<core::DeviceType> typeOfKind(Kind kind)
{
    switch (kind) {
    case USER:
        return Constants::USER;
    case ADMIN:
        return Constants::ADMIN;
    case LOADER:
        // The requires-expression asks at compile time whether Constants has a LOADER member; for
        // a model without one the case falls through to nullopt, so a LOADER row then expects no
        // device type at all.
        if constexpr (requires { Constants::LOADER; }) {
            return Constants::LOADER;
        }
        break;
    case NONE:
        break;
    }
    return std::nullopt;
}

TEST(StatusWordTest, DeviceTypeOfEachModel)
{
    struct Case {
        std::uint32_t word;
        Kind kind640;
        Kind kind1280;
    };
    // The rows imply that the 640-class word picks the type with bits 3 and 4 (0x08 user, 0x10
    // admin, 0x18 loader, both clear none, as in 0xFFFFFFE7), while the 1280-class word follows
    // bit 31 alone, so 0x7FFFFFFF is user and 0x80000000 admin.
    const Case cases[] = {
        {0x00000000, NONE, USER},     {0xFFFFFFE7, NONE, ADMIN},   {0x00000008, USER, USER},
        {0x00000010, ADMIN, USER},    {0x00000018, LOADER, USER},  {0x80000000, NONE, ADMIN},
        {0x8000080C, USER, ADMIN},    {0x7FFFFFFF, LOADER, USER},  {0x00000020, NONE, USER},
    };
    for (const auto& c : cases) {
        // Attaches the word to any failure raised inside this iteration, so a failing row can be
        // told apart.
        SCOPED_TRACE(c.word);
        // Dod640 and Red640A2 share the kind640 column, so both 640-class decoders must agree on
        // every word.
        EXPECT_EQ(core::StatusDod640(c.word).getDeviceType(), typeOfKind<core::DeviceTypeDod640>(c.kind640));
        EXPECT_EQ(core::StatusRed640A2(c.word).getDeviceType(), typeOfKind<core::DeviceTypeRed640A2>(c.kind640));
        EXPECT_EQ(core::StatusZoz1280(c.word).getDeviceType(), typeOfKind<core::DeviceTypeZoz1280>(c.kind1280));
    }
}

TEST(StatusWordTest, BitTests640)
{
    using S = core::StatusDod640;
    struct Case {
        const char* name;
        bool (S::*test)() const;
        unsigned bit;
    };
    const Case cases[] = {
        {"isNucActive", &S::isNucActive, 0},
        {"isNotReady", &S::isNotReady, 1},
        {"isTriggerActive", &S::isTriggerActive, 2},
        {"isTriggerRunning", &S::isTriggerRunning, 11},
        {"isShutterCounterChanged", &S::isShutterCounterChanged, 27},
        {"isBolometerSetupChanged", &S::isBolometerSetupChanged, 28},
        {"isLensChanged", &S::isLensChanged, 30},
        {"isPresetChanged", &S::isPresetChanged, 31},
    };
    for (const auto& c : cases) {
        // Each test reads its own bit and no other.
        EXPECT_TRUE((S(1u << c.bit).*c.test)()) << c.name;
        // The complement sets every other bit, so a flag that also looked at a neighbouring bit
        // would read true here.
        EXPECT_FALSE((S(~(1u << c.bit)).*c.test)()) << c.name;
    }
    // readyDetail reports the inverse of bit 1: the word with only bit 1 set gives N, and the word
    // with every bit but bit 1 gives Y.
    EXPECT_EQ(S(0x00000002).readyDetail(), "isReady: N");
    EXPECT_EQ(S(0xFFFFFFFD).readyDetail(), "isReady: Y");
    // 0x80C has bit 11 (0x800) set, along with bits 2 and 3.
    EXPECT_TRUE(core::StatusRed640A2(0x0000080C).isTriggerRunning());
    EXPECT_EQ(core::StatusRed640A2(0x0000080C), core::StatusRed640A2(0x0000080C));
    // Equality looks at the whole word: these two words differ only in bit 2 (0x004).
    EXPECT_FALSE(core::StatusRed640A2(0x0000080C) == core::StatusRed640A2(0x00000808));
}

TEST(StatusWordTest, BitTests1280)
{
    using S = core::StatusZoz1280;
    struct Case {
        std::uint32_t word;
        bool notReady;
        bool triggerRunning;
        bool nucActive;
        bool inUpdateMode;
        bool shutterCounterChanged;
        bool bolometerSetupChanged;
        const char* readyDetail;
    };
    // On the 1280-class core both bit 0 and bit 1 report not ready, but only bit 0 turns the ready
    // text to N. Trigger running is bit 2, NUC bit 4, update mode bit 5, shutter counter bit 27
    // and bolometer setup bit 28.
    const Case cases[] = {
        {0x00000000, false, false, false, false, false, false, "isReady: Y"},
        {0x00000001, true, false, false, false, false, false, "isReady: N"},
        {0x00000002, true, false, false, false, false, false, "isReady: Y"},
        {0x00000004, false, true, false, false, false, false, "isReady: Y"},
        {0x00000010, false, false, true, false, false, false, "isReady: Y"},
        {0x00000020, false, false, false, true, false, false, "isReady: Y"},
        {0x08000000, false, false, false, false, true, false, "isReady: Y"},
        {0x10000000, false, false, false, false, false, true, "isReady: Y"},
        // Bits the 640-class cores use (3, 11, 30, 31) mean nothing of this kind here.
        {0xC0000808, false, false, false, false, false, false, "isReady: Y"},
    };
    for (const auto& c : cases) {
        const S status(c.word);
        SCOPED_TRACE(c.word);
        EXPECT_EQ(status.isNotReady(), c.notReady);
        EXPECT_EQ(status.isTriggerRunning(), c.triggerRunning);
        EXPECT_EQ(status.isNucActive(), c.nucActive);
        EXPECT_EQ(status.isInUpdateMode(), c.inUpdateMode);
        EXPECT_EQ(status.isShutterCounterChanged(), c.shutterCounterChanged);
        EXPECT_EQ(status.isBolometerSetupChanged(), c.bolometerSetupChanged);
        EXPECT_EQ(status.readyDetail(), c.readyDetail);
    }
}

} // namespace
