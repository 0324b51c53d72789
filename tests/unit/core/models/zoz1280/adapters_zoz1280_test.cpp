// The registers of the whole 1280-class property set against the simulated core: the status word and
// login role, temperatures and firmware version, the article number with its sensor and frame-rate
// rules, the administrator's key, the frame-rate and plug-in rules, group saves, the contrast and
// brightness pairs, and the bolometer serial number.

#include <string>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_composite.h"
#include "core/properties/framerate_rule.h"
#include "core/properties/video_format_rule.h"
#include "core/types/article_number.h"
#include "core/types/bolometer_serial_number.h"
#include "core/types/conbright.h"
#include "core/types/property_ids.h"
#include "support/streaming_link.h"
#include "zoz1280_fixture.h"

namespace {

using core::PropertyIds;
using core::PropertyId;
using core::RankedValidationResult;
using core::VoidResult;
using core::ValueResult;

// A stream that only tells whether it runs.
class IdleStream : public core::IStream {
public:
    // The stream's only behaviour is the running flag fixed at construction; every other call
    // succeeds without producing data.
    explicit IdleStream(bool running) : running_(running) {}
    VoidResult open(core::ImageData::Type) override { return VoidResult::createOk(); }
    VoidResult close() override { return VoidResult::createOk(); }
    bool isRunning() override { return running_; }
    VoidResult getFrame(core::ImageData&) override { return VoidResult::createOk(); }
    core::Size getSize() override { return {1280, 1024}; }

private:
    const bool running_;
};

// The link to the simulated core with a current video stream.
using testing_support::StreamingLink;

// Each test sets the status word and then attaches the set, which reads that word while attaching.
class AdaptersZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    // The status word is written before attach so that the login role, and the access rights
    // derived from it, come from this value.
    void attachAs(std::uint32_t status)
    {
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
        ASSERT_TRUE(attach(*set).isOk());
    }

    // The text is left-aligned in a zero-filled field of length bytes, so it must fit in length.
    void putText(std::uint32_t address, std::size_t length, const std::string& text)
    {
        std::vector<std::uint8_t> bytes(length, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        core.memory().poke(address, bytes);
    }

    // The stored bytes up to the first zero.
    std::string storedText(std::uint32_t address, std::size_t length)
    {
        const std::vector<std::uint8_t> bytes = core.memory().peek(address, length);
        // Stops at the first zero byte, or after length bytes when no zero byte exists.
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.begin() + length, 0));
    }

    // A fresh transaction each call, so the string reflects whatever value is cached at that
    // moment.
    std::string text(PropertyId id) { return set->createTransaction().getPropertyValueAsString(id); }

    // DIRECT mode with no further collaborators; the fixture's attach connects it to the simulated
    // core.
    std::shared_ptr<core::PropertiesZoz1280> set =
        core::PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
};

TEST_F(AdaptersZoz1280Test, StatusTextAndLoginRoleFollowTheStatusWord)
{
    const struct {
        std::uint32_t word;
        core::LoginRole::Item role;
    } cases[] = {{USER, core::LoginRole::USER}, {ADMIN | 0x4, core::LoginRole::ADMIN}};
    for (const auto& c : cases) {
        attachAs(c.word);
        EXPECT_EQ(read<core::StatusZoz1280>(*set, PropertyIds::STATUS)->value().getWord(), c.word);
        EXPECT_EQ(text(PropertyIds::STATUS), "isReady: Y");
        // The role comes from the status just read: USER gives LoginRole::USER, and ADMIN with bit
        // 0x4 set still gives ADMIN.
        EXPECT_EQ(set->createTransaction().getValue<core::LoginRole::Item>(PropertyIds::LOGIN_ROLE)->value(), c.role);
    }
    // With bit 0x1 added to ADMIN, the same read yields a not-ready status text.
    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, ADMIN | 0x1);
    (void)read<core::StatusZoz1280>(*set, PropertyIds::STATUS);
    EXPECT_EQ(text(PropertyIds::STATUS), "isReady: N");

    // The fault hits only read requests, so the status read fails while the set stays attached.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS).only(Command::READ));
    EXPECT_FALSE(read<core::StatusZoz1280>(*set, PropertyIds::STATUS)->isOk());
    core.clearFaults();
    const auto role = set->createTransaction().getValue<core::LoginRole::Item>(PropertyIds::LOGIN_ROLE);
    ASSERT_TRUE(role);
    // After a failed status read, the login role carries the read's error instead of a role.
    EXPECT_EQ(role->getMessage(), "Status error!");
}

TEST_F(AdaptersZoz1280Test, TemperaturesVersionAndReadOnlyRegisters)
{
    attachAs(USER);
    setWord(0x108, 29815);
    setWord(0x10C, 0);
    setWord(0x50C, 127315); // just above 1000 degrees in double arithmetic
    setWord(0x100, 0x0102000Au);
    // 29815 reads as 25.0 and 0 as -273.15, so the register holds hundredths of a kelvin: 298.15 -
    // 273.15 = 25.
    EXPECT_DOUBLE_EQ(read<double>(*set, PropertyIds::FPGA_BOARD_TEMPERATURE)->value(), 25.0);
    EXPECT_DOUBLE_EQ(read<double>(*set, PropertyIds::SHUTTER_TEMPERATURE)->value(), -273.15);
    EXPECT_EQ(read<double>(*set, PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS)->getMessage(), "Value out of range!");
    // 0x0102000A splits into 0x01, 0x02 and a low 16-bit part of 0x000A, giving version 1.2.10.
    EXPECT_EQ(read<core::Version>(*set, PropertyIds::MAIN_FIRMWARE_VERSION)->value(), core::Version(1, 2, 10));

    const auto transaction = set->createTransaction();
    // A USER may read each of these but write none.
    for (const PropertyId id : {PropertyIds::FPGA_BOARD_TEMPERATURE, PropertyIds::MAIN_FIRMWARE_VERSION,
                                PropertyIds::PLUGIN_TYPE, PropertyIds::FPS_LOCK, PropertyIds::GROUP_DIRTY_FLAGS,
                                PropertyIds::CURRENT_T_INT, PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT}) {
        EXPECT_TRUE(transaction.isPropertyReadable(id)) << id.getName();
        EXPECT_FALSE(transaction.isPropertyWritable(id)) << id.getName();
    }
    // Admin-only writes and reads.
    EXPECT_FALSE(transaction.isPropertyWritable(PropertyIds::SERIAL_NUMBER_CURRENT));
    EXPECT_FALSE(transaction.isPropertyReadable(PropertyIds::ADMIN_PUBLIC_KEY));
    EXPECT_FALSE(transaction.isPropertyReadable(PropertyIds::GROUP_SAVE_TRIGGER));
    // The group-save trigger can be written but not read back.
    EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::GROUP_SAVE_TRIGGER));
}

TEST_F(AdaptersZoz1280Test, LedLimitsDifferPerChannel)
{
    attachAs(USER);
    setWord(0x150, 0xF0);
    // Red's range leaves out 0 while green's includes it, and blue refuses 8.
    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::LED_R_BRIGHTNESS_CURRENT, 0u).getMessage(), "Value out of range!");
    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::LED_G_BRIGHTNESS_CURRENT, 0u), VoidResult::createOk());
    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::LED_R_BRIGHTNESS_CURRENT, 5u), VoidResult::createOk());
    // The red write changed only the low bits: 0xF0 became 0xF5.
    EXPECT_EQ(word(0x150), 0xF5u);
    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::LED_B_BRIGHTNESS_CURRENT, 8u).getMessage(), "Value out of range!");
}

TEST_F(AdaptersZoz1280Test, ArticleNumberOfThisSensorFillsItsComponents)
{
    attachAs(ADMIN);
    // The article number lives as zero-padded text in a 32-byte field at 0x130.
    putText(0x130, 32, "ZOZ1280-R-P-H34-30");
    const auto article = read<core::ArticleNumber>(*set, PropertyIds::ARTICLE_NUMBER_CURRENT);
    ASSERT_TRUE(article && article->isOk()) << article->getMessage();
    EXPECT_EQ(text(PropertyIds::ARTICLE_NUMBER_CURRENT), "ZOZ1280-R-P-H34-30");
    {
        const auto transaction = set->createTransaction();
        // Core type and maximum framerate come from the article read just before: R gives
        // RADIOMETRIC and the trailing 30 gives FPS_30.
        EXPECT_EQ(transaction.getValue<core::Core::Item>(PropertyIds::CORE_TYPE_CURRENT)->value(),
                  core::Core::RADIOMETRIC);
        EXPECT_EQ(transaction.getValue<core::Framerate::Item>(PropertyIds::MAX_FRAMERATE_CURRENT)->value(),
                  core::Framerate::FPS_30);
    }

    putText(0x130, 32, "DOD640-N-P-H25-30");
    const auto other = read<core::ArticleNumber>(*set, PropertyIds::ARTICLE_NUMBER_CURRENT);
    // The text parses, but its sensor type 0 is not the 1 this set expects.
    EXPECT_EQ(other->toVoidResult(), VoidResult::createError("Invalid article number!", "sensor type: 0 expected: 1"));
}

TEST_F(AdaptersZoz1280Test, ArticleNumberWritesRespectTheFramerateLock)
{
    attachAs(ADMIN);
    putText(0x130, 32, "ZOZ1280-N-P-H34-9");
    // 0x15C holds the FPS lock. The article number and the lock are both read so that the write
    // check below sees them cached.
    setWord(0x15C, 1);
    (void)read<core::ArticleNumber>(*set, PropertyIds::ARTICLE_NUMBER_CURRENT);
    (void)read<bool>(*set, PropertyIds::FPS_LOCK);

    core::ArticleNumber faster = read<core::ArticleNumber>(*set, PropertyIds::ARTICLE_NUMBER_CURRENT)->value();
    // Raising the article's framerate from 9 to 30 is what the lock forbids.
    faster.framerate = core::Framerate::FPS_30;
    EXPECT_EQ(write(*set, PropertyIds::ARTICLE_NUMBER_CURRENT, faster),
              VoidResult::createError("Cannot set higher framerate while lock is active!",
                                      "FPS_LOCK is true but framerate value is 30"));
    // The refused write leaves the stored text untouched.
    EXPECT_EQ(storedText(0x130, 32), "ZOZ1280-N-P-H34-9");

    // Clearing the lock takes effect only once FPS_LOCK is re-read.
    setWord(0x15C, 0);
    (void)read<bool>(*set, PropertyIds::FPS_LOCK);
    // Writing the framerate component rewrites the whole article text, and only its last field
    // changes.
    EXPECT_EQ(write(*set, PropertyIds::MAX_FRAMERATE_CURRENT, core::Framerate::FPS_30), VoidResult::createOk());
    EXPECT_EQ(storedText(0x130, 32), "ZOZ1280-N-P-H34-30");
    // The component's value object offers only this core's items.
    EXPECT_FALSE(write(*set, PropertyIds::MAX_FRAMERATE_CURRENT, core::Framerate::FPS_60).isOk());
    // A DOD640 sensor is refused as well, since the component offers only this core's items.
    EXPECT_FALSE(write(*set, PropertyIds::SENSOR_TYPE_CURRENT, core::Sensor::DOD640).isOk());
}

TEST(FramerateRuleTest, LockAndMaximum)
{
    using F = core::Framerate;
    // A result that carries an error stands for a register read that failed; an empty optional
    // stands for a value not yet read.
    const ValueResult<F::Item> broken = ValueResult<F::Item>::createError("Value out of range!", "");
    const ValueResult<bool> brokenLock = ValueResult<bool>::createError("Value out of range!", "");
    // 8.57 fps passes whatever the lock says. A higher rate needs the lock known and false: an
    // unknown lock gives not-ready and a failed lock gives an error.
    const struct {
        core::OptionalResult<bool> lock;
        core::OptionalResult<F::Item> framerate;
        RankedValidationResult expected;
    } locks[] = {
        {ValueResult<bool>(true), ValueResult<F::Item>(F::FPS_8_57), RankedValidationResult::createOk()},
        {{}, ValueResult<F::Item>(F::FPS_8_57), RankedValidationResult::createOk()},
        {ValueResult<bool>(false), ValueResult<F::Item>(F::FPS_30), RankedValidationResult::createOk()},
        {{}, ValueResult<F::Item>(F::FPS_30), RankedValidationResult::createNotReady("unknown fps lock")},
        {ValueResult<bool>(true), {}, RankedValidationResult::createNotReady("unknown max framerate")},
        {ValueResult<bool>(true), broken, RankedValidationResult::createError("Invalid max framerate!", "")},
        {brokenLock, ValueResult<F::Item>(F::FPS_60), RankedValidationResult::createError("Invalid FPS lock!", "")},
        {ValueResult<bool>(true), ValueResult<F::Item>(F::FPS_60),
         RankedValidationResult::createError("Cannot set higher framerate while lock is active!",
                                             "FPS_LOCK is true but framerate value is 60")},
    };
    for (const auto& c : locks) {
        EXPECT_EQ(core::framerateLockValidator(c.lock, c.framerate), c.expected) << c.expected;
    }

    // A failed framerate with a known maximum passes, so only the maximum's errors are reported.
    // With both unknown, the missing maximum is reported first.
    const RankedValidationResult tooFast =
        RankedValidationResult::createError("Invalid framerate!", "Framerate exceeds the article-number maximum.");
    const struct {
        core::OptionalResult<F::Item> framerate;
        core::OptionalResult<F::Item> maximum;
        RankedValidationResult expected;
    } maxima[] = {
        {ValueResult<F::Item>(F::FPS_30), ValueResult<F::Item>(F::FPS_8_57), tooFast},
        {ValueResult<F::Item>(F::FPS_8_57), ValueResult<F::Item>(F::FPS_30), RankedValidationResult::createOk()},
        {ValueResult<F::Item>(F::FPS_30), ValueResult<F::Item>(F::FPS_30), RankedValidationResult::createOk()},
        {ValueResult<F::Item>(F::FPS_60), ValueResult<F::Item>(F::FPS_30), tooFast},
        {broken, ValueResult<F::Item>(F::FPS_8_57), RankedValidationResult::createOk()},
        {ValueResult<F::Item>(F::FPS_30), broken, RankedValidationResult::createError("Invalid max framerate!", "")},
        {{}, {}, RankedValidationResult::createNotReady("unknown max framerate")},
        {{}, ValueResult<F::Item>(F::FPS_30), RankedValidationResult::createNotReady("unknown framerate")},
    };
    for (const auto& c : maxima) {
        EXPECT_EQ(core::validateFramerate(c.framerate, c.maximum), c.expected) << c.expected;
    }
}

// The article's "-9" sets a maximum below 30 fps, so the write is refused before it reaches the
// core.
TEST_F(AdaptersZoz1280Test, CurrentFramerateIsLimitedByTheArticleNumber)
{
    attachAs(ADMIN);
    putText(0x130, 32, "ZOZ1280-N-P-H34-9");
    (void)read<core::ArticleNumber>(*set, PropertyIds::ARTICLE_NUMBER_CURRENT);
    (void)read<core::Framerate::Item>(*set, PropertyIds::FRAMERATE_CURRENT);
    EXPECT_EQ(write(*set, PropertyIds::FRAMERATE_CURRENT, core::Framerate::FPS_30).getMessage(), "Invalid framerate!");
    // Register 0x204 is still zero, which shows that no framerate write was sent.
    EXPECT_EQ(word(0x204), 0u);
}

TEST_F(AdaptersZoz1280Test, AdminKeyIsCheckedAndNeverShown)
{
    attachAs(ADMIN);
    // A valid key is exactly 64 lowercase hexadecimal characters; a single uppercase 'B' is
    // refused.
    const std::string key(64, 'a');
    const struct {
        std::string value;
        VoidResult expected;
    } cases[] = {
        {std::string(63, 'a'), VoidResult::createError("Invalid admin public key!", "size: 63 expected: 64")},
        {std::string(65, 'a'), VoidResult::createError("Invalid admin public key!", "size: 65 expected: 64")},
        {std::string(63, 'a') + "B",
         VoidResult::createError("Invalid admin public key!", "expected lowercase hexadecimal characters")},
        {key, VoidResult::createOk()},
        {"", VoidResult::createOk()},
    };
    for (const auto& c : cases) {
        // The field is refilled with 'f' before each case, so a refused write can be told from a
        // stored one.
        core.memory().poke(0xC00, std::vector<std::uint8_t>(64, 'f'));
        (void)read<std::string>(*set, PropertyIds::ADMIN_PUBLIC_KEY);
        // The key is read first so the transaction holds a current value before the write.
        EXPECT_EQ(write(*set, PropertyIds::ADMIN_PUBLIC_KEY, c.value), c.expected) << c.value.size();
        const std::vector<std::uint8_t> stored = core.memory().peek(0xC00, 64);
        // An accepted value is stored zero-padded to 64 bytes, so the empty key clears the field
        // to zeros; a refused one leaves the 'f' fill.
        const std::string expected = c.expected.isOk() ? c.value + std::string(64 - c.value.size(), '\0')
                                                       : std::string(64, 'f');
        EXPECT_EQ(std::string(stored.begin(), stored.end()), expected);
    }
    core.memory().poke(0xC00, std::vector<std::uint8_t>(key.begin(), key.end()));
    EXPECT_EQ(read<std::string>(*set, PropertyIds::ADMIN_PUBLIC_KEY)->value(), key);
    // The string form of the property never contains the key.
    EXPECT_EQ(text(PropertyIds::ADMIN_PUBLIC_KEY).find(key), std::string::npos);
    // Nothing logged during the test contains the key either.
    EXPECT_EQ(log.text().find(key), std::string::npos);
}

TEST_F(AdaptersZoz1280Test, VideoFormatDependsOnThePluginType)
{
    using V = core::VideoFormat;
    using P = core::Plugin;
    const struct {
        P::Item plugin;
        V::Item format;
        bool ok;
    } pairs[] = {{P::USB, V::PRE_IGC, true}, {P::USB, V::POST_COLORING, true}, {P::USB, V::POST_IGC, false},
                 {P::HDMI, V::PRE_IGC, false}};
    // USB accepts PRE_IGC and POST_COLORING but not POST_IGC; HDMI refuses PRE_IGC.
    for (const auto& p : pairs) {
        const RankedValidationResult verdict = core::validatePluginVideoFormatZoz1280(
            ValueResult<P::Item>(p.plugin), ValueResult<V::Item>(p.format));
        EXPECT_EQ(verdict.isOk(), p.ok) << verdict;
    }
    // The detail gives POST_IGC as 1 and USB's firmware type as 6, while the plug-in register
    // holds 14 for USB.
    EXPECT_EQ(core::validatePluginVideoFormatZoz1280(ValueResult<P::Item>(P::USB), ValueResult<V::Item>(V::POST_IGC))
                  .getDetail(),
              "video format: 1 firmware type: 6");

    attachAs(USER);
    setWord(0x104, 1); // HDMI
    (void)read<P::Item>(*set, PropertyIds::PLUGIN_TYPE);
    // With HDMI, the video format cannot even be read.
    EXPECT_FALSE(set->createTransaction().isPropertyReadable(PropertyIds::VIDEO_FORMAT_CURRENT));
    setWord(0x104, 14); // USB; the in-memory link streams nothing
    (void)read<P::Item>(*set, PropertyIds::PLUGIN_TYPE);
    const auto transaction = set->createTransaction();
    EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::VIDEO_FORMAT_CURRENT));
    // With USB but no running stream, the format can be read but not written.
    EXPECT_FALSE(transaction.isPropertyWritable(PropertyIds::VIDEO_FORMAT_CURRENT));
}

TEST_F(AdaptersZoz1280Test, VideoFormatIsWritableOnlyWhileTheUsbStreamRuns)
{
    for (const bool running : {false, true}) {
        // The fixture's link is replaced before attaching, so this pass runs with a stream whose
        // running state is fixed.
        link = std::make_shared<StreamingLink>(core, std::make_shared<IdleStream>(running));
        attachAs(USER);
        setWord(0x104, 14); // USB
        (void)read<core::Plugin::Item>(*set, PropertyIds::PLUGIN_TYPE);
        const auto transaction = set->createTransaction();
        EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::VIDEO_FORMAT_CURRENT));
        EXPECT_EQ(transaction.isPropertyWritable(PropertyIds::VIDEO_FORMAT_CURRENT), running);
    }
}

TEST_F(AdaptersZoz1280Test, GroupSaveWaitsForItsOwnDirtyBits)
{
    attachAs(USER);
    setWord(0xB00, 0x3); // other groups stay dirty
    // The save returns at once, with no sleep, even though bits 0x3 stay set, so it waits only on
    // the saved group's own bits.
    EXPECT_EQ(write(*set, PropertyIds::GROUP_SAVE_TRIGGER, core::PersistenceGroup::PALETTE), VoidResult::createOk());
    // PALETTE writes its request bit 0x400 to the trigger register at 0xB04.
    EXPECT_EQ(word(0xB04), 0x400u);
    EXPECT_EQ(clock.sleptTotal(), 0);

    const std::size_t readsBefore = requestsWith(Command::READ);
    // ALL writes every bit to the trigger, and because 0x3 never clears, the wait runs until it
    // times out.
    EXPECT_EQ(write(*set, PropertyIds::GROUP_SAVE_TRIGGER, core::PersistenceGroup::ALL),
              VoidResult::createError("Group save unfinished!", "timedout: 10100[ms]"));
    EXPECT_EQ(word(0xB04), 0xFFFFFFFFu);
    // The timeout costs exactly 101 polling reads of the dirty flags over the 10100 ms reported.
    EXPECT_EQ(requestsWith(Command::READ) - readsBefore, 101u);
}

TEST_F(AdaptersZoz1280Test, ContrastAndBrightnessAreWrittenAsAPairContrastFirst)
{
    attachAs(USER);
    setWord(0x704, 10);
    setWord(0x708, 20);
    // Contrast comes from 0x704 and brightness from 0x708, read together as one pair.
    const auto pair = read<core::Conbright>(*set, PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT);
    EXPECT_EQ(pair->value(), (core::Conbright{10u, 20u}));
    // The string form reports each component's status, not its number.
    EXPECT_EQ(text(PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT), "contrast: OK, brightness: OK");

    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::MGC_CONTRAST_CURRENT, 70000u).getMessage(), "Value out of range!");
    EXPECT_EQ(write<unsigned int>(*set, PropertyIds::MGC_CONTRAST_CURRENT, 100u), VoidResult::createOk());
    EXPECT_EQ(word(0x704), 100u);
    // Writing contrast alone leaves the brightness word unchanged.
    EXPECT_EQ(word(0x708), 20u);

    // A refused contrast write leaves the brightness word alone.
    const std::size_t writesBefore = requestsWith(Command::WRITE);
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS).only(Command::WRITE));
    EXPECT_EQ(write(*set, PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT, core::Conbright{1u, 2u}).getMessage(),
              "Write error!");
    // Only one write request is sent: contrast goes first, and its failure stops the pair.
    EXPECT_EQ(requestsWith(Command::WRITE) - writesBefore, 1u);
    EXPECT_EQ(word(0x704), 100u);
    EXPECT_EQ(word(0x708), 20u);
}

TEST_F(AdaptersZoz1280Test, FrameBlockMedianAndBolometerSerialAreReadOnly)
{
    attachAs(ADMIN);
    const std::uint32_t serial[] = {2361, 5, 17};
    for (int i = 0; i < 3; ++i) {
        setWord(0x500 + 4 * i, serial[i]);
    }
    // The parts at 0x500, 0x504 and 0x508 are joined with dashes, with the second padded to two
    // digits and the third to three: 5 gives 05 and 17 gives 017.
    EXPECT_EQ(text(PropertyIds::BOLOMETER_SERIAL_NUMBER), "2361-05-017");
    // Parts wider than the padding are kept in full.
    EXPECT_EQ(core::bolometerSerialText({12345, 123, 4567}), "12345-123-4567");

    setWord(0x710, 0xFFFFFFFFu);
    setWord(0x714, 7);
    // The full 32-bit value reads back with no range rejection.
    EXPECT_EQ(read<unsigned int>(*set, PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT)->value(), 0xFFFFFFFFu);
    const auto transaction = set->createTransaction();
    EXPECT_FALSE(transaction.isPropertyWritable(PropertyIds::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT));
    EXPECT_FALSE(transaction.isPropertyWritable(PropertyIds::BOLOMETER_SERIAL_NUMBER));
}

} // namespace
