// The video checks of the Red640A2: framerates against their maxima, the flash maximum against the
// frame-rate lock, video formats against the plug-in type, the test patterns a user may choose, and where its palette slots lie.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/types/property_ids.h"
#include "sim/identity_640.h"
#include "sim/core_dod640.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"
#include "support/testable_red640a2.h"

namespace {

using core::PropertyId;
using core::RankedValidationResult;
using Ids = core::PropertyIds;
using sim::Firmware640;

// Register that holds the plug-in type on the simulated core; the video-format test writes each
// case's device value here and then reads PLUGIN_TYPE.
constexpr std::uint32_t PLUGIN_TYPE_REGISTER = 0x104;

// Builds a simulated core, a link to it and a Red640A2 property set; each test attaches the set as
// a chosen device type and then validates candidate values through its adapters.
class VideoRed640A2Test : public ::testing::Test {
protected:
    void attach(core::DeviceType type, Firmware640 firmware)
    {
        // The core takes on the 640 identity for the given firmware before the set attaches, so
        // the attach sees that firmware over the link.
        sim::become640(core, firmware);
        properties->attach(link, type);
    }

    // One transaction forces fresh reads, so the cached values that validation rules consult match
    // registers the test has just changed.
    void read(std::initializer_list<PropertyId> ids)
    {
        const auto transaction = properties->createTransaction();
        for (const PropertyId id : ids) {
            transaction.forceReadProperty(id);
        }
    }

    // Runs only the adapter's check of a candidate against the values the transaction holds;
    // nothing is written to the core.
    template <typename T>
    RankedValidationResult validate(PropertyId id, const T& candidate)
    {
        const auto transaction = properties->createTransaction();
        // The cast matches only when T is the adapter's value type, e.g. Framerate::Item for
        // FRAMERATE_CURRENT.
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        EXPECT_NE(adapter, nullptr) << id.getName();
        return adapter->validateValue(candidate, transaction.getValuesTransaction());
    }

    testing_support::CapturedLog log;
    // Members are built in declaration order, so this clock is installed before the core, link and
    // set exist, and stays installed for the fixture's lifetime.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    // The link forwards every request to this fixture's core; attach hands it to the property set.
    std::shared_ptr<testing_support::BreakableLink> link = std::make_shared<testing_support::BreakableLink>(core);
    std::shared_ptr<testing_support::TestableRed640A2> properties = testing_support::TestableRed640A2::create();
};

TEST_F(VideoRed640A2Test, AFramerateMayNotExceedTheArticleNumbersMaximum)
{
    attach(core::DeviceTypeRed640A2::USER, Firmware640::USER);
    using core::Framerate;
    // The lowest class passes even before the maximum is known.
    EXPECT_TRUE(validate(Ids::FRAMERATE_CURRENT, Framerate::FPS_8_57).isOk());
    // An empty article-number register holds no maximum the check could use.
    EXPECT_EQ(validate(Ids::FRAMERATE_CURRENT, Framerate::FPS_30).getMessage(), "Invalid max framerate!");

    // The trailing 30 in the article number sets the maximum that 30 fps meets and 60 fps exceeds.
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-H25-30");
    // Validation uses the cached article number, so it must be read after the register changes.
    read({Ids::ARTICLE_NUMBER_CURRENT});
    EXPECT_TRUE(validate(Ids::FRAMERATE_CURRENT, Framerate::FPS_30).isOk());
    const RankedValidationResult tooFast = validate(Ids::FRAMERATE_CURRENT, Framerate::FPS_60);
    EXPECT_EQ(tooFast.getMessage(), "Invalid framerate!");
    // The detail names both the candidate and the maximum taken from the article number.
    EXPECT_EQ(tooFast.getDetail(), "value: 60 max: 30");
}

TEST_F(VideoRed640A2Test, TheFlashMaximumObeysTheFrameRateLockWhichItReadsItself)
{
    attach(core::DeviceTypeRed640A2::ADMIN, Firmware640::ADMIN);
    // FPS_LOCK is never read in this test; the flash-maximum check reads the lock register itself.
    constexpr std::uint32_t FPS_LOCK_ADDRESS = 0x220;
    using core::Framerate;
    sim::setRegister(core, FPS_LOCK_ADDRESS, 1);
    const RankedValidationResult locked = validate(Ids::MAX_FRAMERATE_IN_FLASH, Framerate::FPS_30);
    EXPECT_EQ(locked.getMessage(), "Cannot set higher framerate while lock is active!");
    EXPECT_EQ(locked.getDetail(), "FPS_LOCK is true but framerate value is 30");
    // 8.57 fps is the lowest class, so the lock does not bar it.
    EXPECT_TRUE(validate(Ids::MAX_FRAMERATE_IN_FLASH, Framerate::FPS_8_57).isOk());
}

TEST_F(VideoRed640A2Test, TheVideoFormatMustSuitThePlugin)
{
    attach(core::DeviceTypeRed640A2::USER, Firmware640::USER);
    using core::Plugin;
    using core::VideoFormat;
    // A case's empty detail means the format must be accepted; otherwise the detail is the
    // expected refusal.
    struct Case {
        Plugin::Item plugin;
        VideoFormat::Item format;
        std::string detail; // empty: accepted
    };
    const Case cases[] = {
        {Plugin::HDMI, VideoFormat::POST_COLORING, ""},
        {Plugin::HDMI, VideoFormat::POST_IGC, "video format: 1 firmware type: 1"},
        {Plugin::USB, VideoFormat::PRE_IGC, ""},
        {Plugin::ORMB, VideoFormat::PRE_IGC, "video format: 0 firmware type: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plugin));
        // The plug-in item becomes its device value through the name table, and that value is
        // written as the raw register.
        sim::setRegister(core, PLUGIN_TYPE_REGISTER, core::deviceValueOf(Plugin::nameTable, c.plugin).value());
        // The plug-in type is re-read for each case, so the check sees this case's plug-in and not
        // the one before.
        read({Ids::PLUGIN_TYPE});
        const RankedValidationResult verdict = validate(Ids::VIDEO_FORMAT_CURRENT, c.format);
        EXPECT_EQ(verdict.isOk(), c.detail.empty());
        if (!c.detail.empty()) {
            EXPECT_EQ(verdict.getMessage(), "Invalid video format!");
            EXPECT_EQ(verdict.getDetail(), c.detail);
        }
    }
}

TEST_F(VideoRed640A2Test, AUserMayChooseTheDynamicTestPattern)
{
    attach(core::DeviceTypeRed640A2::USER, Firmware640::USER);
    EXPECT_TRUE(validate(Ids::TEST_PATTERN, core::ImageGenerator::TEST_PATTERN_DYNAMIC).isOk());
}

// Each palette slot covers a 16-byte name range and a 1024-byte table range. Current slot 15 has
// its name at 0x30004000 + 15 * 0x10 = 0x300040F0 and its table at 0x30000000 + 15 * 0x400 =
// 0x30003C00.
TEST_F(VideoRed640A2Test, PaletteSlotsLieInRamAndFlashAndTheFactorySlotsNeedTheAdmin)
{
    struct Case {
        PropertyId id;
        core::AddressRange name;
        core::AddressRange table;
        bool userWrites;
    };
    const Case cases[] = {
        {Ids::paletteCurrent(0), {0x30004000, 0x3000400F}, {0x30000000, 0x300003FF}, false},
        {Ids::paletteInFlash(13), {0xD09450D0, 0xD09450DF}, {0xD0944400, 0xD09447FF}, false},
        {Ids::paletteCurrent(15), {0x300040F0, 0x300040FF}, {0x30003C00, 0x30003FFF}, true},
    };
    // Each pass re-attaches the same set, first as USER and then as ADMIN, with the matching
    // firmware.
    for (const core::DeviceType type : {core::DeviceTypeRed640A2::USER, core::DeviceTypeRed640A2::ADMIN}) {
        attach(type, type == core::DeviceTypeRed640A2::USER ? Firmware640::USER : Firmware640::ADMIN);
        const auto transaction = properties->createTransaction();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id.getName());
            const core::AddressRanges ranges = transaction.getAdapter(c.id)->getAddressRanges();
            // The adapter reports the table range first and the name range second.
            EXPECT_EQ(ranges, (core::AddressRanges(std::vector<core::AddressRange>{c.table, c.name})));
            EXPECT_TRUE(transaction.isPropertyReadable(c.id));
            // ADMIN may write every slot; USER may write only the slots marked userWrites, here
            // current slot 15.
            EXPECT_EQ(transaction.isPropertyWritable(c.id), type == core::DeviceTypeRed640A2::ADMIN || c.userWrites);
        }
    }
}

} // namespace
