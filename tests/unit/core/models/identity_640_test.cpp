// The identity of the 640-class cores: the serial-number and lens checks, the production date, and
// the article number with its fields and its FPS-lock check, read from and written to the simulated
// core through both property sets.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_article_number.h"
#include "core/base/time_source.h"
#include "core/models/common640/identity_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/property_ids.h"
#include "sim/identity_640.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"
#include "support/dod640_sim_fixture.h"
#include "support/testable_red640a2.h"

namespace {

using core::ArticleNumber;
using core::OptionalResult;
using core::PropertiesDod640;
using core::PropertyId;
using core::ValueResult;
using core::VoidResult;
using Ids = core::PropertyIds;
using sim::Firmware640;

// Pattern text that the serial-number check echoes after "Expected pattern: ". The cases compare
// the whole detail, so this must match the validator's pattern exactly: five, three and four
// digits joined by dashes, anchored at both ends.
const std::string SERIAL_PATTERN = "^[0-9]{5}-[0-9]{3}-[0-9]{4}$";
// Lens codes allow only the focal numbers 35, 25, 14 and 7 and the suffixes 11 and 12. The anchors
// make any leading or trailing character a mismatch.
const std::string LENS_PATTERN = "^L-VAZ-(35|25|14|7)-WB-(11|12)$";

// One input to a text check, with the message and detail the check must return for it.
struct TextCase {
    std::string text;
    std::string message; // empty: accepted
    // For a rejection this holds the rejected text, a newline, then the reason or the expected
    // pattern.
    std::string detail;
};

// The last four digits read as year then month. "2103" passes, while "2113" and "2100" match the
// pattern but fail on months 13 and 00. The 33-character text is made of digits only and fails the
// pattern too, yet it gets the length message, so length is checked before form.
TEST(Identity640Test, SerialNumbersNeedTheirFormAndAProductionMonth)
{
    // One character over the 32-character limit that the detail reports.
    const std::string tooLong(33, '1');
    const TextCase cases[] = {
        {"12345-678-2103", "", ""},
        {"12345-678-2113", "Invalid date!", "month is out of range"},
        {"12345-678-2100", "Invalid date!", "month is out of range"},
        {"1234-5678-2103", "Invalid format", "1234-5678-2103\nExpected pattern: " + SERIAL_PATTERN},
        {"12345-678-210", "Invalid format", "12345-678-210\nExpected pattern: " + SERIAL_PATTERN},
        {tooLong, "Serial number too long", tooLong + "\nMax length: 32"},
    };
    for (const TextCase& c : cases) {
        // Each case is traced by its input text, so a failed expectation names the serial that
        // caused it.
        SCOPED_TRACE(c.text);
        const VoidResult result = core::validateSerialNumber640(c.text);
        // An accepted text gives the message "OK" and an empty detail, which is why empty expected
        // messages map to "OK".
        EXPECT_EQ(result.getMessage(), c.message.empty() ? "OK" : c.message);
        EXPECT_EQ(result.getDetail(), c.detail);
    }
}

// Of the rejected codes, the suffix 13, the unknown focal number 50 and the leading space all fall
// to the same pattern. The detail echoes the text exactly, leading space included.
TEST(Identity640Test, LensArticleCodesAreTheKnownLenses)
{
    const TextCase cases[] = {
        {"L-VAZ-35-WB-11", "", ""},
        {"L-VAZ-7-WB-12", "", ""},
        {"L-VAZ-35-WB-13", "Invalid format", "L-VAZ-35-WB-13\nExpected pattern: " + LENS_PATTERN},
        {"L-VAZ-50-WB-11", "Invalid format", "L-VAZ-50-WB-11\nExpected pattern: " + LENS_PATTERN},
        {" L-VAZ-35-WB-11", "Invalid format", " L-VAZ-35-WB-11\nExpected pattern: " + LENS_PATTERN},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The lens check reports rejections in the same form as the serial check: the text, a
        // newline and the expected pattern.
        const VoidResult result = core::validateLensArticleCode640(c.text);
        EXPECT_EQ(result.getMessage(), c.message.empty() ? "OK" : c.message);
        EXPECT_EQ(result.getDetail(), c.detail);
    }
}

TEST(Identity640Test, ProductionDateComesFromTheLastFourDigits)
{
    // "2103" gives year 2021 and month 3, and the date is the first of that month at midnight.
    const ValueResult<boost::posix_time::ptime> date = core::parseProductionDate("12345-678-2103");
    ASSERT_TRUE(date.isOk());
    EXPECT_EQ(date.value(), boost::posix_time::ptime(boost::gregorian::date(2021, 3, 1)));

    // One input to productionDateFromSerial640, which maps the serial property's optional read
    // result to an optional date text.
    struct Case {
        OptionalResult<std::string> serial;
        std::optional<std::string> shown; // the text, or the message of the error
        std::string detail;
    };
    // With no serial read, there is no date. A failed serial read gives "Serial number error!"
    // with an empty detail, and the read's own message and detail are dropped. "9912" shows the
    // two-digit year is taken as 20YY, giving December 2099. A non-digit is reported separately
    // for the year and the month positions.
    const Case cases[] = {
        {std::nullopt, std::nullopt, ""},
        {ValueResult<std::string>::createError("Read error!", "no answer"), "Serial number error!", ""},
        {ValueResult<std::string>("1234"), "Invalid serial number!", "date minimum length: 5"},
        {ValueResult<std::string>("12345-678-2103"), "March 2021", ""},
        {ValueResult<std::string>("12345-678-9912"), "December 2099", ""},
        {ValueResult<std::string>("12345-678-2x03"), "Invalid date!", "year is not a number"},
        {ValueResult<std::string>("12345-678-210x"), "Invalid date!", "month is not a number"},
    };
    for (const Case& c : cases) {
        const OptionalResult<std::string> shown = core::productionDateFromSerial640(c.serial);
        // Presence must agree first; an absent result has nothing more to compare, so the loop
        // moves on.
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        if (!shown) {
            continue;
        }
        SCOPED_TRACE(*c.shown);
        // One expectation covers both outcomes: the formatted text on success, the error message
        // on failure.
        EXPECT_EQ(shown.value().isOk() ? shown.value().value() : shown.value().getMessage(), *c.shown);
        EXPECT_EQ(shown.value().getDetail(), c.detail);
    }
    // parseProductionDate reports short input with its own detail, unlike the 640 wrapper's "date
    // minimum length: 5" above.
    EXPECT_EQ(core::parseProductionDate("123").getDetail(), "too short");
}

// Fixture that drives a Dod640 property set against the simulated core.
class IdentityDod640Test : public testing_support::Dod640SimFixture {
protected:
    // The article number's own check of a candidate, as a write would run it.
    core::RankedValidationResult validateArticleNumber(const ArticleNumber& candidate)
    {
        // The check runs against this transaction's values, so it sees whatever the set already
        // holds, such as a previously read FPS lock.
        const auto transaction = properties->createTransaction();
        auto* adapter =
            dynamic_cast<core::PropertyAdapterArticleNumber*>(transaction.getAdapter(Ids::ARTICLE_NUMBER_IN_FLASH));
        // The adapter for the flash article number must be of the article-number adapter type.
        EXPECT_NE(adapter, nullptr);
        return adapter->validateValue(candidate, transaction.getValuesTransaction());
    }
};

// "DOD640-R-S-E34-60" is split into fields. R gives a radiometric core, E34 motoric E34 focus and
// 60 a maximum of 60 fps. The serial's "2103" gives "March 2021".
TEST_F(IdentityDod640Test, ArticleNumberFieldsAndProductionDateAreReadFromTheCore)
{
    // Identity texts are placed in the simulated core before attaching, so the reads below find
    // them.
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-S-E34-60");
    sim::setIdentityText640(core, sim::SERIAL_NUMBER_ADDRESS_640, "12345-678-2103");
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    EXPECT_EQ(read<core::Core::Item>(Ids::CORE_TYPE_CURRENT)->value(), core::Core::RADIOMETRIC);
    EXPECT_EQ(read<core::Focus::Item>(Ids::FOCUS_TYPE_CURRENT)->value(), core::Focus::MOTORIC_E34);
    EXPECT_EQ(read<core::Framerate::Item>(Ids::MAX_FRAMERATE_CURRENT)->value(), core::Framerate::FPS_60);
    EXPECT_EQ(read<std::string>(Ids::PRODUCTION_DATE)->value(), "March 2021");
    const auto transaction = properties->createTransaction();
    // As a string, the article number is the stored text unchanged.
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::ARTICLE_NUMBER_CURRENT), "DOD640-R-S-E34-60");
    // What the core itself holds is never written from here.
    for (const PropertyId id : {Ids::ARTICLE_NUMBER_CURRENT, Ids::CORE_TYPE_CURRENT, Ids::SERIAL_NUMBER_CURRENT,
                                Ids::PRODUCTION_DATE, Ids::SERIAL_NUMBER_IN_FLASH, Ids::CORE_TYPE_IN_FLASH}) {
        SCOPED_TRACE(id.getName());
        // Each of these properties must be readable through a transaction but not writable.
        EXPECT_TRUE(transaction.isPropertyReadable(id));
        EXPECT_FALSE(transaction.isPropertyWritable(id));
    }
}

TEST_F(IdentityDod640Test, AnArticleNumberOfAnotherSensorOrAShortSerialIsAnError)
{
    // The sensor field of this text is reported as code 1 where the 640 set expects 0. The text is
    // held at the article address and read back without being rewritten.
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "ZOZ1280-R-P-H25-30");
    sim::setIdentityText640(core, sim::SERIAL_NUMBER_ADDRESS_640, "2103");
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    const OptionalResult<ArticleNumber> article = read<ArticleNumber>(Ids::ARTICLE_NUMBER_CURRENT);
    EXPECT_EQ(article->getMessage(), "Invalid article number!");
    // The detail compares numeric sensor codes rather than names.
    EXPECT_EQ(article->getDetail(), "sensor type: 1 expected: 0");
    // The serial number's own check already refuses the short text, so the date sees an error.
    EXPECT_EQ(read<std::string>(Ids::SERIAL_NUMBER_CURRENT)->getMessage(), "Invalid format");
    const OptionalResult<std::string> date = read<std::string>(Ids::PRODUCTION_DATE);
    // The date passes on only the generic message with an empty detail, not the serial's "Invalid
    // format".
    EXPECT_EQ(date->getMessage(), "Serial number error!");
    EXPECT_EQ(date->getDetail(), "");
}

// A framerate above the default class is refused while FPS_LOCK is set, and the default class is
// accepted either way.
TEST_F(IdentityDod640Test, AHigherFramerateClassReadsAndObeysTheFpsLock)
{
    ASSERT_TRUE(attach(Firmware640::ADMIN).isOk());
    // Only the framerate differs from a default article number, so the lock is the only reason for
    // a refusal.
    ArticleNumber fast;
    fast.framerate = core::Framerate::FPS_30;
    const ArticleNumber slow; // FPS_8_57

    // Register of the FPS lock in the simulated core, also set directly in the field-write test
    // below.
    constexpr std::uint32_t FPS_LOCK_ADDRESS = 0x220;
    // The locked pass runs first. In the unlocked pass the lock is read explicitly first, so the
    // held value becomes false before the check runs.
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked);
        sim::setRegister(core, FPS_LOCK_ADDRESS, locked ? 1 : 0);
        if (!locked) {
            ASSERT_TRUE(read<bool>(Ids::FPS_LOCK)->isOk());
        }
        // The first time nothing has read the lock yet: the check reads it itself.
        const core::RankedValidationResult verdict = validateArticleNumber(fast);
        EXPECT_EQ(verdict.getMessage(), locked ? "Cannot set higher framerate while lock is active!" : "OK");
        if (locked) {
            // The detail names the lock and gives the candidate's framerate as the number 30.
            EXPECT_EQ(verdict.getDetail(), "FPS_LOCK is true but framerate value is 30");
        }
        // The default class passes whether or not the lock is set.
        EXPECT_TRUE(validateArticleNumber(slow).isOk());
    }
}

TEST_F(IdentityDod640Test, TheProductionDateReadsASerialNumberAgainThatTheCoreWasTooBusyToGive)
{
    sim::setIdentityText640(core, sim::SERIAL_NUMBER_ADDRESS_640, "12345-678-2103");
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    // Each call opens a fresh transaction, so each call is a separate read of the date.
    const auto productionDate = [this] {
        return properties->createTransaction().getValue<std::string>(Ids::PRODUCTION_DATE);
    };
    // Busy until the read gives up (10 s of 500 ms steps on the fake clock).
    core.injectFault(sim::Fault::busy(20).at(sim::SERIAL_NUMBER_ADDRESS_640));
    // Once the serial read gives up, the date shows only the generic serial error.
    EXPECT_EQ(productionDate()->getMessage(), "Serial number error!");
    // The serial property keeps the core's own "Camera is busy!" message, while the date reports
    // the generic one.
    EXPECT_EQ(properties->createTransaction().getValuesTransaction().getValue<std::string>(Ids::SERIAL_NUMBER_CURRENT)
                  ->getMessage(),
              "Camera is busy!");
    // The core answers again: the date's next read reads its source again.
    EXPECT_EQ(productionDate()->value(), "March 2021");
    // Held values are not read again, and a date dropped on its own comes back from the held serial.
    const std::size_t requests = core.requests().size();
    EXPECT_EQ(productionDate()->value(), "March 2021");
    // Only the date is dropped. The serial stays held, so the date is recomputed from it without a
    // new request.
    properties->createTransaction().invalidateProperty(Ids::PRODUCTION_DATE);
    EXPECT_EQ(productionDate()->value(), "March 2021");
    EXPECT_EQ(core.requests().size(), requests);
}

TEST_F(IdentityDod640Test, AFieldWriteRewritesTheWholeRegisterInFlash)
{
    // The core type field "N" is to become "R", so "DOD640-N-P-H25-9" should end as
    // "DOD640-R-P-H25-9".
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-N-P-H25-9");
    sim::setRegister(core, 0x220, 0); // FPS_LOCK off
    ASSERT_TRUE(attach(Firmware640::ADMIN).isOk());
    // The flash article number and the lock are read before the write, so both values are held in
    // the set when the field write runs.
    ASSERT_TRUE(read<ArticleNumber>(Ids::ARTICLE_NUMBER_IN_FLASH)->isOk());
    ASSERT_TRUE(read<bool>(Ids::FPS_LOCK)->isOk());
    {
        const auto transaction = properties->createTransaction();
        auto* coreType =
            dynamic_cast<core::PropertyAdapterValue<core::Core::Item>*>(transaction.getAdapter(Ids::CORE_TYPE_IN_FLASH));
        ASSERT_NE(coreType, nullptr);
        // Writing one field goes through the core-type adapter, and the set rewrites the whole
        // article-number text.
        ASSERT_TRUE(coreType->setValue(core::Core::RADIOMETRIC, transaction.getValuesTransaction()).isOk());
        // The transaction records this write's result under the flash core-type property.
        EXPECT_TRUE(transaction.getLastWriteResult(Ids::CORE_TYPE_IN_FLASH).isOk());
    }
    // The register is 32 bytes: the text followed by zero padding.
    std::vector<std::uint8_t> expected(32, 0);
    const std::string text = "DOD640-R-P-H25-9";
    std::copy(text.begin(), text.end(), expected.begin());
    // All 32 bytes at the flash article address are compared, so the padding after the text must
    // also be zero.
    EXPECT_EQ(core.memory().peek(0xD0800134, 32), expected);
}

TEST_F(IdentityDod640Test, LensPropertiesCheckTheirText)
{
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-B25-30");
    ASSERT_TRUE(attach(Firmware640::ADMIN).isOk());
    ASSERT_TRUE(read<core::Focus::Item>(Ids::FOCUS_TYPE_CURRENT)->isOk());
    const auto transaction = properties->createTransaction();
    const core::PropertyValues::Transaction& values = transaction.getValuesTransaction();
    // A lens serial number takes the core's serial form, and a lens code in that place is
    // rejected.
    EXPECT_TRUE(values.validateValue<std::string>(Ids::LENS_SERIAL_NUMBER, "12345-678-2103").isOk());
    EXPECT_EQ(values.validateValue<std::string>(Ids::LENS_SERIAL_NUMBER, "L-VAZ-35-WB-11").getMessage(),
              "Invalid format");
    // A lens article number takes the lens pattern, so an unknown focal number such as 50 is
    // rejected.
    EXPECT_TRUE(values.validateValue<std::string>(Ids::LENS_ARTICLE_NUMBER, "L-VAZ-35-WB-11").isOk());
    EXPECT_EQ(values.validateValue<std::string>(Ids::LENS_ARTICLE_NUMBER, "L-VAZ-50-WB-11").getMessage(),
              "Invalid format");
}

TEST(IdentityRed640A2Test, TheSecondCoreServesTheSameIdentityAndCleansItsSerialNumber)
{
    testing_support::CapturedLog log;
    // A manual clock is installed for the test's scope; members are destroyed in reverse order, so
    // it is removed before the clock goes.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    sim::become640(core, Firmware640::USER);
    sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-N-U-H34-30");
    // After cleaning, the 0x01 byte is gone and 'x' becomes 'X', leaving "12345-678-1911X", which
    // fails the anchored pattern.
    sim::setIdentityText640(core, sim::SERIAL_NUMBER_ADDRESS_640, "12345-678-1911\x01x");
    const auto properties = testing_support::TestableRed640A2::create();
    // The Red640A2 set is attached through a BreakableLink to the same simulated core, as a user
    // device.
    properties->attach(std::make_shared<testing_support::BreakableLink>(core), core::DeviceTypeRed640A2::USER);

    const auto transaction = properties->createTransaction();
    // Forced reads take every value from the core rather than from anything held.
    for (const PropertyId id : {Ids::ARTICLE_NUMBER_CURRENT, Ids::SERIAL_NUMBER_CURRENT, Ids::PRODUCTION_DATE}) {
        transaction.forceReadProperty(id);
    }
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::ARTICLE_NUMBER_CURRENT), "DOD640-N-U-H34-30");
    // Detector sensitivity is derived from the same article number, here the "U" field.
    EXPECT_EQ(transaction.getValue<core::DetectorSensitivity::Item>(Ids::DETECTOR_SENSITIVITY_CURRENT)->value(),
              core::DetectorSensitivity::ULTIMATE_NETD_30MK);
    // Control bytes go and the text is upper-cased before it is checked, so the suffix spoils the form.
    EXPECT_EQ(transaction.getValue<std::string>(Ids::SERIAL_NUMBER_CURRENT)->getMessage(), "Invalid format");
    // The date again sees only that the serial read failed.
    EXPECT_EQ(transaction.getValue<std::string>(Ids::PRODUCTION_DATE)->getMessage(), "Serial number error!");
}

} // namespace
