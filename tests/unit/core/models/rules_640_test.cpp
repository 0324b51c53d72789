// The rules between settings of the 640-class cores: the two-property checks of the framerates, the
// FPS lock and the video format, the test-pattern check, and the availability the focus type, the
// image freeze and the plug-in type leave to other properties.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/models/common640/rules_640.h"
#include "core/properties/property_value.h"
#include "core/properties/property_values.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace {

using core::Framerate;
using core::OptionalResult;
using core::RankedValidationResult;
using core::ValueResult;
using Ids = core::PropertyIds;
using Status = core::PropertyAdapterBase::Status;

// Wraps a value as a present, successful OptionalResult, so a table row can state a known property
// value in one call.
template <typename T>
OptionalResult<T> some(T value)
{
    return ValueResult<T>(value);
}

// Builds a present but failed OptionalResult for a property whose read went wrong; rows keep it
// apart from a default-constructed OptionalResult, which means no value is known yet.
template <typename T>
OptionalResult<T> failedValue()
{
    return core::makeOptionalError<T>("Read error!", "no answer");
}

// Checks framerateRule row by row. A missing maximum is accepted only for the lowest rate,
// FPS_8_57, and otherwise gives not-ready. A failed rate passes while a failed maximum is an
// error. An equal rate passes, and only a rate above the maximum fails, with both numbers in the
// details, e.g. 60 against 30.
TEST(Rules640Test, FramerateAgainstItsMaximum)
{
    using F = OptionalResult<Framerate::Item>;
    struct Case {
        const char* name;
        F framerate;
        F maximum;
        RankedValidationResult expected;
    };
    const Case cases[] = {
        {"lowest rate without maximum", some(Framerate::FPS_8_57), F(), RankedValidationResult::createOk()},
        {"no maximum", some(Framerate::FPS_30), F(), RankedValidationResult::createNotReady("unknown max framerate")},
        {"no rate", F(), some(Framerate::FPS_30), RankedValidationResult::createNotReady("unknown framerate")},
        {"maximum failed", some(Framerate::FPS_30), failedValue<Framerate::Item>(),
         RankedValidationResult::createError("Invalid max framerate!", "")},
        {"rate failed", failedValue<Framerate::Item>(), some(Framerate::FPS_30), RankedValidationResult::createOk()},
        {"above", some(Framerate::FPS_60), some(Framerate::FPS_30),
         RankedValidationResult::createError("Invalid framerate!", "value: 60 max: 30")},
        {"equal", some(Framerate::FPS_30), some(Framerate::FPS_30), RankedValidationResult::createOk()},
    };
    // The rank gets its own expectation besides the whole result, so a failing row shows which of
    // the two differs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RankedValidationResult result = core::framerateRule(c.framerate, c.maximum);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(result.getRank(), c.expected.getRank());
    }
}

// framerateLockValidator: with the lock on, only a maximum of FPS_8_57 passes and any higher one
// is an error naming the value; with the lock off any maximum passes. An unknown lock or maximum
// gives not-ready, and a failed read of either is an error, unlike framerateRule, where a failed
// rate passes.
TEST(Rules640Test, FpsLockHoldsTheMaximumAtTheLowestRate)
{
    using B = OptionalResult<bool>;
    using F = OptionalResult<Framerate::Item>;
    struct Case {
        const char* name;
        B lock;
        F maximum;
        RankedValidationResult expected;
    };
    const Case cases[] = {
        {"locked, lowest", some(true), some(Framerate::FPS_8_57), RankedValidationResult::createOk()},
        {"locked, higher", some(true), some(Framerate::FPS_30),
         RankedValidationResult::createError("Cannot set higher framerate while lock is active!",
                                             "FPS_LOCK is true but framerate value is 30")},
        {"unlocked", some(false), some(Framerate::FPS_60), RankedValidationResult::createOk()},
        {"lock unknown", B(), some(Framerate::FPS_60), RankedValidationResult::createNotReady("unknown fps lock")},
        {"maximum unknown", some(true), F(), RankedValidationResult::createNotReady("unknown max framerate")},
        {"maximum failed", some(true), failedValue<Framerate::Item>(),
         RankedValidationResult::createError("Invalid max framerate!", "")},
        {"lock failed", failedValue<bool>(), some(Framerate::FPS_30), RankedValidationResult::createError("Invalid FPS lock!", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RankedValidationResult result = core::framerateLockValidator(c.lock, c.maximum);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(result.getRank(), c.expected.getRank());
    }
}

// checkTestPattern640 takes the item, the current device type and the admin type to compare
// against. For the user type, SENSOR, ADC_1 and TEST_PATTERN_DYNAMIC pass and ADC_2 is refused
// with its number in the details. The admin type passes ADC_2, and an unknown device type passes
// even TEST_PATTERN_STATIC.
TEST(Rules640Test, TestPatternOutsideTheAdminLogin)
{
    const core::DeviceType admin = core::DeviceTypeDod640::ADMIN;
    const core::DeviceType user = core::DeviceTypeDod640::USER;
    for (const auto item : {core::ImageGenerator::SENSOR, core::ImageGenerator::ADC_1,
                            core::ImageGenerator::TEST_PATTERN_DYNAMIC}) {
        EXPECT_TRUE(core::checkTestPattern640(item, user, admin).isOk());
    }
    EXPECT_EQ(core::checkTestPattern640(core::ImageGenerator::ADC_2, user, admin),
              core::VoidResult::createError("Invalid value!", "in user mode value: 2 is invalid"));
    EXPECT_TRUE(core::checkTestPattern640(core::ImageGenerator::ADC_2, admin, admin).isOk());
    EXPECT_TRUE(core::checkTestPattern640(core::ImageGenerator::TEST_PATTERN_STATIC, std::nullopt, admin).isOk());
}

// The source values a constraint reads, held in a values store of their own.
class ConstraintSources : public ::testing::Test {
protected:
    // Registers the three values in the store once; each row then changes them with setValue, and
    // a transaction created from the store afterwards sees them.
    ConstraintSources()
    {
        values->addValue(focus);
        values->addValue(freeze);
        values->addValue(plugin);
    }

    std::shared_ptr<core::PropertyValues> values = core::PropertyValues::create();
    std::shared_ptr<core::PropertyValue<core::Focus::Item>> focus =
        std::make_shared<core::PropertyValue<core::Focus::Item>>(Ids::FOCUS_TYPE_CURRENT);
    std::shared_ptr<core::PropertyValue<bool>> freeze = std::make_shared<core::PropertyValue<bool>>(Ids::IMAGE_FREEZE);
    std::shared_ptr<core::PropertyValue<core::Plugin::Item>> plugin =
        std::make_shared<core::PropertyValue<core::Plugin::Item>>(Ids::PLUGIN_TYPE);
};

// Only the motoric focus types open the motor property to READ_WRITE, and only the two bayonet
// ones open the lens property as well; manual types, an unknown value and a failed read all leave
// both at NONE.
TEST_F(ConstraintSources, FocusTypeDecidesTheMotorAndLensProperties)
{
    using core::Focus;
    struct Case {
        OptionalResult<Focus::Item> focus;
        Status motor;
        Status lens;
    };
    const Case cases[] = {
        {OptionalResult<Focus::Item>(), Status::NONE, Status::NONE},
        {failedValue<Focus::Item>(), Status::NONE, Status::NONE},
        {some(Focus::MANUAL_H25), Status::NONE, Status::NONE},
        {some(Focus::MANUAL_H34), Status::NONE, Status::NONE},
        {some(Focus::MOTORIC_E25), Status::READ_WRITE, Status::NONE},
        {some(Focus::MOTORIC_E34), Status::READ_WRITE, Status::NONE},
        {some(Focus::MOTORIC_WITH_BAYONET_B25), Status::READ_WRITE, Status::READ_WRITE},
        {some(Focus::MOTORIC_WITH_BAYONET_B34), Status::READ_WRITE, Status::READ_WRITE},
    };
    for (const Case& c : cases) {
        // Traces the item as its integer, with -1 for an unknown or failed value, so a failing row
        // can be told apart.
        SCOPED_TRACE(c.focus && c.focus->isOk() ? static_cast<int>(c.focus->value()) : -1);
        focus->setValue(c.focus);
        // Taken after setValue, so both constraints read this row's focus value.
        const auto transaction = values->createTransaction();
        EXPECT_EQ(core::motorFocusConstraint640(transaction), c.motor);
        EXPECT_EQ(core::bayonetConstraint640(transaction), c.lens);
    }
}

// Only a known false freeze gives READ_WRITE; true, unknown and failed all give READ, so the
// property stays visible but locked.
TEST_F(ConstraintSources, ImageFreezeLeavesTheTestPatternWritableOnlyWhileLive)
{
    for (const auto& [held, expected] : {std::pair{some(false), Status::READ_WRITE}, std::pair{some(true), Status::READ},
                                         std::pair{OptionalResult<bool>(), Status::READ},
                                         std::pair{failedValue<bool>(), Status::READ}}) {
        freeze->setValue(held);
        EXPECT_EQ(core::imageFreezeConstraint640(values->createTransaction()), expected);
    }
}

// One row per plug-in state, checked against seven constraints. Unknown and failed types leave the
// video format read-only and both pins writable. GIGE and ORMB have no auxiliary pins, and pin 2
// exists only with HDMI, CVBS, USB or an unknown type. HDMI and CVBS each open only their own
// video-standard property.
TEST_F(ConstraintSources, PluginTypeDecidesVideoFormatAuxiliaryPinsAndVideoStandards)
{
    using core::Plugin;
    // Short names so each row's seven columns fit on one line.
    constexpr Status RW = Status::READ_WRITE;
    constexpr Status R = Status::READ;
    constexpr Status N = Status::NONE;
    struct Case {
        OptionalResult<Plugin::Item> plugin;
        Status formatStopped;
        Status formatRunning;
        Status formatInFlash;
        Status pins;
        Status pin2;
        Status hdmi;
        Status cvbs;
    };
    const Case cases[] = {
        {OptionalResult<Plugin::Item>(), R, R, R, RW, RW, N, N},
        {failedValue<Plugin::Item>(), R, R, R, RW, RW, N, N},
        {some(Plugin::ONVIF), RW, RW, RW, RW, N, N, N},
        {some(Plugin::HDMI), RW, RW, RW, RW, RW, RW, N},
        {some(Plugin::VEZ), RW, RW, RW, RW, N, N, N},
        {some(Plugin::CVBS), RW, RW, RW, RW, RW, N, RW},
        {some(Plugin::GIGE), RW, RW, RW, N, N, N, N},
        {some(Plugin::ORMB), RW, RW, RW, N, N, N, N},
        {some(Plugin::USB), R, RW, R, RW, RW, N, N},
        {some(Plugin::CMOS), RW, RW, RW, RW, N, N, N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin && c.plugin->isOk() ? static_cast<int>(c.plugin->value()) : -1);
        plugin->setValue(c.plugin);
        const auto transaction = values->createTransaction();
        // The bool picks the running column; only the USB row differs between the two, with its
        // format writable while running and read-only while stopped, as in flash.
        EXPECT_EQ(core::videoFormatCurrentConstraint640(transaction, false), c.formatStopped);
        EXPECT_EQ(core::videoFormatCurrentConstraint640(transaction, true), c.formatRunning);
        EXPECT_EQ(core::videoFormatInFlashConstraint640(transaction), c.formatInFlash);
        EXPECT_EQ(core::auxiliaryPinConstraint640(transaction), c.pins);
        EXPECT_EQ(core::auxiliaryPin2Constraint640(transaction), c.pin2);
        // PluginTypeConstraint gives READ_WRITE only when the held type equals its template
        // argument, and NONE for any other, unknown or failed type.
        EXPECT_EQ(core::PluginTypeConstraint<Plugin::HDMI>()(transaction), c.hdmi);
        EXPECT_EQ(core::PluginTypeConstraint<Plugin::CVBS>()(transaction), c.cvbs);
    }
}

} // namespace
