// The register properties of the 1280-class core against the simulated core: strings cut at the first
// zero byte and written zero-padded, masked unsigned and enumerated fields written by
// read-modify-write, switches written whole, converted numbers, and the device codes of the
// enumerations.

#include <gtest/gtest.h>

#include "core/models/zoz1280/register_conversions_zoz1280.h"
#include "core/types/property_ids.h"
#include "zoz1280_fixture.h"

namespace {

using core::PropertyIds;
using core::VoidResult;

// Each test registers its adapters on `probe` first and only then calls attachAs.
class RegistersZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    // These are short names for the arguments of the add...Adapter calls, which take read flags
    // and read modes, then write flags and write modes. NO with NEVER on the write side leaves a
    // property without a writer, as the readOnly and measured properties show.
    static constexpr Flags M = Flags::MAIN_FIRMWARE;
    static constexpr Modes BOTH = Modes::ADMIN_AND_USER;
    static constexpr Flags NO = Flags::NONE;
    static constexpr Modes NEVER = Modes::NONE;

    // The status word is set before attaching so the core reports it during attach. 0 attaches as
    // the user type, under which admin-only writes are refused. ADMIN_BIT_ZOZ1280 attaches as the
    // admin type.
    void attachAs(std::uint32_t status)
    {
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
        ASSERT_TRUE(attach(*probe).isOk());
    }

    // Runs `action` and tells how many write requests it sent.
    template <typename Action>
    std::size_t writesDuring(Action action)
    {
        // The write counter is a running total, so the earlier count is subtracted to leave out
        // writes sent by attach and earlier steps.
        const std::size_t before = requestsWith(Command::WRITE);
        action();
        return requestsWith(Command::WRITE) - before;
    }

    std::shared_ptr<testing_support::Zoz1280Probe> probe = testing_support::Zoz1280Probe::create();
};

TEST_F(RegistersZoz1280Test, StringsAreCutAtTheFirstZeroAndWrittenPadded)
{
    const core::PropertyId id = PropertyIds::SERIAL_NUMBER_CURRENT;
    // The range 0x800 to 0x81F is 32 bytes, which is the maximum the too-long write below reports.
    probe->addStringDeviceValueSimpleAdapter(id, {0x800, 0x81F}, M, BOTH, M, BOTH);
    attachAs(0);

    const struct {
        std::vector<std::uint8_t> bytes;
        std::string text;
    } reads[] = {
        {{'a', 'b', 'c'}, "abc"},
        {std::vector<std::uint8_t>(32, 'x'), std::string(32, 'x')},
        {{'a', 'b', 0, 'c', 'd'}, "ab"},
        {{}, ""},
    };
    for (const auto& r : reads) {
        // Zeroing all 32 bytes first hides the bytes left by the previous case. Without it, the
        // empty case would still hold 'a', 'b', 0 from the case before and read as "ab" instead of
        // "".
        core.memory().poke(0x800, std::vector<std::uint8_t>(32, 0));
        core.memory().poke(0x800, r.bytes);
        // The 32 'x' case has no zero, so the string is the whole range. The third case stops at
        // the zero after 'b' and ignores "cd".
        EXPECT_EQ(read<std::string>(*probe, id)->value(), r.text);
    }

    const struct {
        std::string text;
        std::vector<std::uint8_t> stored;
    } writes[] = {
        {"", std::vector<std::uint8_t>(32, 0)},
        {"SN-1", {'S', 'N', '-', '1', 0, 0, 0, 0}}, // checked up to the padding's start
        {std::string(32, 'z'), std::vector<std::uint8_t>(32, 'z')},
    };
    for (const auto& w : writes) {
        // Filling with 0xFF means every zero found afterwards was written by the property, so the
        // padding check cannot pass on leftover zeros.
        core.memory().poke(0x800, std::vector<std::uint8_t>(32, 0xFF));
        (void)read<std::string>(*probe, id); // a held equal value would be written no more
        EXPECT_EQ(write<std::string>(*probe, id, w.text), VoidResult::createOk());
        const std::vector<std::uint8_t> stored = core.memory().peek(0x800, 32);
        // std::equal compares only as many bytes as the case's `stored` holds, so "SN-1" checks
        // its 4 characters and the first 4 padding zeros.
        EXPECT_TRUE(std::equal(w.stored.begin(), w.stored.end(), stored.begin())) << w.text;
        // A string shorter than the range must leave 32 - size zeros after its text, for example
        // 28 for "SN-1". A 32-character string has no padding and is skipped.
        if (w.text.empty() || w.text.size() < 32) {
            EXPECT_EQ(std::count(stored.begin() + w.text.size(), stored.end(), 0), 32 - w.text.size());
        }
    }

    // 33 characters exceed the 32-byte range, so the write is refused with size and limit in the
    // detail before any write request is sent.
    EXPECT_EQ(writesDuring([&] {
                  EXPECT_EQ(write<std::string>(*probe, id, std::string(33, 'q')),
                            VoidResult::createError("String too long!", "size: 33 max: 32"));
              }),
              0u);
}

TEST_F(RegistersZoz1280Test, UnsignedFieldsAreMaskedAndReadModifyWritten)
{
    const core::PropertyId low3 = PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT;
    const core::PropertyId whole = PropertyIds::SHUTTER_COUNTER;
    const core::PropertyId readOnly = PropertyIds::TIME_FROM_LAST_NUC_OFFSET_UPDATE;
    // The limits span all 32 bits, so the value 9 below is not refused by range but cut by the 0x7
    // mask.
    probe->addUnsignedDeviceValueSimpleAdapter(low3, {0x900, 0x903}, 0x7, M, BOTH, M, BOTH, 0, 0xFFFFFFFF);
    probe->addUnsignedDeviceValueSimpleAdapter(whole, {0x904, 0x907}, 0xFFFFFFFF, M, BOTH, M, BOTH, 0, 0xFFFFFFFF);
    probe->addUnsignedDeviceValueSimpleAdapter(readOnly, {0x908, 0x90B}, 0xFFFF, M, BOTH, NO, NEVER, 0, 0xFFFF);
    attachAs(0);

    setWord(0x900, 0xF);
    // 0xF & 0x7 = 7, because bits above the mask are dropped on read.
    EXPECT_EQ(read<unsigned int>(*probe, low3)->value(), 7u);
    // Each write merges the value into the low three bits and keeps the rest. 0xFFFFFFF8 with 5
    // gives 0xFFFFFFFD, and 0x0000000F with 0 keeps only 0x8.
    const struct {
        std::uint32_t before;
        unsigned int value;
        std::uint32_t after;
    } cases[] = {
        {0xFFFFFFF8, 5, 0xFFFFFFFD},
        {0xABCDEF00, 9, 0xABCDEF01}, // value bits outside the mask are dropped
        {0x0000000F, 0, 0x00000008},
    };
    for (const auto& c : cases) {
        // The word is set directly and then read, so the held value matches the core and the
        // read-modify-write starts from c.before.
        setWord(0x900, c.before);
        (void)read<unsigned int>(*probe, low3);
        EXPECT_EQ(write<unsigned int>(*probe, low3, c.value), VoidResult::createOk());
        EXPECT_EQ(word(0x900), c.after);
    }

    setWord(0x904, 0x12345678);
    EXPECT_EQ(read<unsigned int>(*probe, whole)->value(), 0x12345678u);
    // A mask of 0xFFFFFFFF makes the field the whole word, so all 32 bits are replaced.
    EXPECT_EQ(write<unsigned int>(*probe, whole, 0x87654321u), VoidResult::createOk());
    EXPECT_EQ(word(0x904), 0x87654321u);

    // Without write flags there is no writer and nothing is sent.
    EXPECT_FALSE(probe->createTransaction().isPropertyWritable(readOnly));
    EXPECT_EQ(writesDuring([&] { EXPECT_FALSE(write<unsigned int>(*probe, readOnly, 1u).isOk()); }), 0u);
}

TEST_F(RegistersZoz1280Test, AFailedPreparatoryReadWritesNothing)
{
    const core::PropertyId id = PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT;
    const core::PropertyId plugin = PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT;
    // Both properties read before they write. The limits 0 to 7 make 3 a valid value, so only the
    // injected fault can stop the write.
    probe->addUnsignedDeviceValueSimpleAdapter(id, {0x900, 0x903}, 0x7, M, BOTH, M, BOTH, 0, 7);
    probe->addEnumDeviceValueSimpleAdapter<core::ImageEqualizationTypeZoz1280>(plugin, {0x700, 0x703}, M, BOTH, M,
                                                                                 BOTH, {});
    attachAs(0);
    setWord(0x900, 0xFFFFFFF0);
    setWord(0x700, 0x10);

    // The fault hits only reads, so the read of the read-modify-write fails. The result is an
    // error with specific info, and no write request follows.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS, 2).only(Command::READ));
    EXPECT_EQ(writesDuring([&] {
                  const VoidResult result = write<unsigned int>(*probe, id, 3u);
                  EXPECT_FALSE(result.isOk());
                  EXPECT_NE(result.getSpecificInfo(), nullptr);
              }),
              0u);
    // The fault is set again for the enumerated write, which fails at its own preparatory read in
    // the same way.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS, 2).only(Command::READ));
    EXPECT_EQ(writesDuring([&] {
                  EXPECT_FALSE(write(*probe, plugin, core::ImageEqualizationType::AUTO_GAIN_CONTROL).isOk());
              }),
              0u);
    // Both registers still hold what the test set, so neither failed write reached the core.
    EXPECT_EQ(word(0x900), 0xFFFFFFF0u);
    EXPECT_EQ(word(0x700), 0x10u);
}

TEST_F(RegistersZoz1280Test, AFailedWriteIsReadBackSoThePropertyShowsTheCore)
{
    const core::PropertyId id = PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT;
    probe->addUnsignedDeviceValueSimpleAdapter(id, {0x900, 0x903}, 0x7F, M, BOTH, M, BOTH, 0, 127);
    attachAs(0);
    setWord(0x900, 12);
    EXPECT_EQ(read<unsigned int>(*probe, id)->value(), 12u);

    // A successful write stores the value without reading it back.
    std::size_t readsBefore = requestsWith(Command::READ);
    EXPECT_EQ(write(*probe, id, 20u), VoidResult::createOk());
    EXPECT_EQ(requestsWith(Command::READ) - readsBefore, 1u); // the read of the read-modify-write only
    // The held value 20 comes from the write itself, not from reading the core.
    EXPECT_EQ(probe->createTransaction().getValue<unsigned int>(id)->value(), 20u);

    // The core refuses the write; meanwhile its register changed, and the property shows that.
    setWord(0x900, 33);
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS).only(Command::WRITE));
    readsBefore = requestsWith(Command::READ);
    const VoidResult result = write(*probe, id, 40u);
    EXPECT_FALSE(result.isOk());
    // The two reads are the read-modify-write's own read and the read-back after the refused
    // write.
    EXPECT_EQ(requestsWith(Command::READ) - readsBefore, 2u);
    const auto transaction = probe->createTransaction();
    // The property shows 33 from the read-back, and the transaction keeps the failed write's
    // result under the same id.
    EXPECT_EQ(transaction.getValue<unsigned int>(id)->value(), 33u);
    EXPECT_EQ(transaction.getLastWriteResult(id), result);
}

TEST_F(RegistersZoz1280Test, SwitchesReadTheMaskAndWriteTheWholeWord)
{
    const core::PropertyId id = PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT;
    // Mask 0x1 decides the value on read, but a write sends 0 or 1 as the whole word instead of
    // merging into the other bits.
    probe->addBoolDeviceValueSimpleAdapter(id, {0x600, 0x603}, 0x1, M, BOTH, M, BOTH);
    attachAs(0);

    setWord(0x600, 0x2);
    // 0x2 has bit 0 clear, so it reads false although the word is non-zero.
    EXPECT_FALSE(read<bool>(*probe, id)->value());
    setWord(0x600, 0xFFFFFFFF);
    EXPECT_TRUE(read<bool>(*probe, id)->value());
    EXPECT_EQ(write(*probe, id, false), VoidResult::createOk());
    // A read-modify-write from 0xFFFFFFFF would have left 0xFFFFFFFE; here the whole word becomes
    // 0.
    EXPECT_EQ(word(0x600), 0u);
    setWord(0x600, 0xFFFFFFFE);
    (void)read<bool>(*probe, id);
    EXPECT_EQ(write(*probe, id, true), VoidResult::createOk());
    // In the same way, 0xFFFFFFFE becomes 1, not 0xFFFFFFFF.
    EXPECT_EQ(word(0x600), 1u);
}

TEST(RegisterConversionsZoz1280Test, TemperaturesAndFloatBits)
{
    // Words are hundredths of a kelvin. For example, 29815 is 298.15 K, and 298.15 - 273.15 gives
    // 25 degrees.
    const struct {
        unsigned int word;
        double celsius;
    } temperatures[] = {{0, -273.15}, {27315, 0.0}, {29815, 25.0}, {37315, 100.0}};
    for (const auto& t : temperatures) {
        EXPECT_DOUBLE_EQ(core::celsiusFromCentikelvin(t.word).value(), t.celsius);
    }
    // The reverse conversion adds 273.15 and multiplies by 100, so 0.25 degrees is 273.40 K, or
    // 27340. At 42949672.96 K the product is 2^32, whose kept low 32 bits are 0.
    const struct {
        double celsius;
        unsigned int word;
    } raws[] = {{1.0, 27415}, {0.25, 27340}, {10.0, 28315}, {25.0, 29815}};
    for (const auto& r : raws) {
        EXPECT_EQ(core::centikelvinFromCelsius(r.celsius).value(), r.word);
        EXPECT_DOUBLE_EQ(core::celsiusFromCentikelvin(r.word).value(), r.celsius);
    }
    // Only the low 32 bits of the 64-bit integer are kept; numbers no integer holds are refused.
    EXPECT_EQ(core::centikelvinFromCelsius(42949672.96 - 273.15).value(), 0u);
    EXPECT_EQ(core::centikelvinFromCelsius(1e300).getMessage(), "Value out of range!");
    EXPECT_EQ(core::centikelvinFromCelsius(std::nan("")).getMessage(), "Value out of range!");

    // The double is narrowed to a single-precision float and its IEEE 754 bits are returned. 1.0
    // is 0x3F800000, and 4.0 raises the exponent by two to give 0x40800000.
    EXPECT_EQ(core::floatBitsFromDouble(1.0).value(), 0x3F800000u);
    EXPECT_EQ(core::floatBitsFromDouble(4.0).value(), 0x40800000u);
    // 2.2 has no exact float, so it rounds to 0x400CCCCD. Those bits convert back to that float's
    // value, 2.200000047683716, not 2.2.
    EXPECT_EQ(core::floatBitsFromDouble(2.2).value(), 0x400CCCCDu);
    EXPECT_EQ(core::doubleFromFloatBits(0x400CCCCD).value(), 2.200000047683716);
}

TEST_F(RegistersZoz1280Test, ConvertedNumbersKeepTheirLimitsBothWays)
{
    const core::PropertyId adjustable = PropertyIds::NUC_ADAPTIVE_THRESHOLD_CURRENT;
    const core::PropertyId measured = PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS;
    // The adjustable value is limited to 0 to 50 degrees and converts both ways. The measured one
    // has no write converter and no write flags.
    probe->addDoubleDeviceValueSimpleAdapter(adjustable, {0xA00, 0xA03}, M, BOTH, M, BOTH, 0.0, 50.0,
                                             core::celsiusFromCentikelvin, core::centikelvinFromCelsius);
    probe->addDoubleDeviceValueSimpleAdapter(measured, {0xA04, 0xA07}, M, BOTH, NO, NEVER, -273.15, 1000.0,
                                             core::celsiusFromCentikelvin, {});
    attachAs(0);

    EXPECT_EQ(write(*probe, adjustable, 25.0), VoidResult::createOk());
    // 25 degrees is 298.15 K, which is stored as 29815.
    EXPECT_EQ(word(0xA00), 29815u);
    EXPECT_DOUBLE_EQ(read<double>(*probe, adjustable)->value(), 25.0);
    // 60 is above the 50 limit, so the range check refuses it.
    EXPECT_EQ(write(*probe, adjustable, 60.0).getMessage(), "Value out of range!");
    setWord(0xA00, 37315); // 100 degrees: outside the limits, so it reads as the range error
    EXPECT_EQ(read<double>(*probe, adjustable)->getMessage(), "Value out of range!");

    setWord(0xA04, 29815);
    EXPECT_DOUBLE_EQ(read<double>(*probe, measured)->value(), 25.0);
    // Without a writer the refusal is "Unable to write!" and nothing is sent.
    EXPECT_EQ(writesDuring([&] { EXPECT_EQ(write(*probe, measured, 30.0).getMessage(), "Unable to write!"); }), 0u);
}

TEST_F(RegistersZoz1280Test, EnumeratedRegistersHoldDeviceCodes)
{
    using Plugin = core::Plugin;
    probe->addEnumDeviceValueSimpleAdapter<core::PluginZoz1280>(PropertyIds::PLUGIN_TYPE, {0x104, 0x107}, M, BOTH, NO,
                                                                NEVER, {});
    probe->addEnumDeviceValueSimpleAdapter<core::BaudrateZoz1280>(PropertyIds::UART_BAUDRATE_CURRENT, {0x400, 0x403},
                                                                  M, BOTH, M, BOTH, {});
    probe->addEnumDeviceValueSimpleAdapter<core::ImageEqualizationTypeZoz1280>(
        PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT, {0x700, 0x703}, M, BOTH, M, BOTH, {});
    probe->addEnumDeviceValueSimpleAdapter<core::SensorCintZoz1280>(PropertyIds::MANUAL_C_INT_CURRENT, {0x528, 0x52B},
                                                                    M, BOTH, M, Modes::ADMIN, {});
    probe->addEnumDeviceValueSimpleAdapter<core::VideoFormat>(PropertyIds::VIDEO_FORMAT_CURRENT, {0x208, 0x20B}, M,
                                                              BOTH, M, BOTH, {});
    // The admin attach allows the admin-only MANUAL_C_INT_CURRENT write below; the user attach in
    // the last test refuses it.
    attachAs(sim::ADMIN_BIT_ZOZ1280);

    // Reads: the field's code after the mask, and the masked code as the detail of an unknown one.
    setWord(0x104, 0xFFFFFFF1);
    // Bits outside the field are ignored, so 0xFFFFFFF1 still reads as HDMI.
    EXPECT_EQ(read<Plugin::Item>(*probe, PropertyIds::PLUGIN_TYPE)->value(), Plugin::HDMI);
    setWord(0x104, 14);
    EXPECT_EQ(read<Plugin::Item>(*probe, PropertyIds::PLUGIN_TYPE)->value(), Plugin::USB);
    setWord(0x104, 4);
    EXPECT_EQ(*read<Plugin::Item>(*probe, PropertyIds::PLUGIN_TYPE),
              core::ValueResult<Plugin::Item>::createError("Unknown enum value!", "4"));
    setWord(0x400, 0x7);
    // The detail is the code after the mask, so the word 0x7 reports 3, not 7.
    EXPECT_EQ(*read<core::Baudrate::Item>(*probe, PropertyIds::UART_BAUDRATE_CURRENT),
              core::ValueResult<core::Baudrate::Item>::createError("Unknown enum value!", "3"));
    setWord(0x208, 0xFFFFFFFE);
    EXPECT_EQ(read<core::VideoFormat::Item>(*probe, PropertyIds::VIDEO_FORMAT_CURRENT)->value(),
              core::VideoFormat::POST_COLORING);

    // Writes replace the field and keep the other bits.
    setWord(0x700, 0x10);
    (void)read<core::ImageEqualizationType::Item>(*probe, PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT);
    // Starting from 0x10, AUTO_GAIN_CONTROL sets the field and keeps bit 0x10, giving 0x11.
    // MANUAL_GAIN_CONTROL then returns the word to 0x10.
    EXPECT_EQ(write(*probe, PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT,
                    core::ImageEqualizationType::AUTO_GAIN_CONTROL),
              VoidResult::createOk());
    EXPECT_EQ(word(0x700), 0x11u);
    EXPECT_EQ(write(*probe, PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT,
                    core::ImageEqualizationType::MANUAL_GAIN_CONTROL),
              VoidResult::createOk());
    EXPECT_EQ(word(0x700), 0x10u);
    setWord(0x528, 0xFFFFFFF8);
    // The upper bits of 0xFFFFFFF8 stay set and only the field changes, giving 0xFFFFFFFD.
    EXPECT_EQ(write(*probe, PropertyIds::MANUAL_C_INT_CURRENT, core::SensorCint::CINT_6_0_GAIN_1_00),
              VoidResult::createOk());
    EXPECT_EQ(word(0x528), 0xFFFFFFFDu);
    // Starting from the 0xFFFFFFFE set above, PRE_IGC changes only the field, leaving 0xFFFFFFFC.
    EXPECT_EQ(write(*probe, PropertyIds::VIDEO_FORMAT_CURRENT, core::VideoFormat::PRE_IGC), VoidResult::createOk());
    EXPECT_EQ(word(0x208), 0xFFFFFFFCu);

    // Refusals before any request: a read-only register, an item this core lacks.
    EXPECT_EQ(writesDuring([&] {
                  EXPECT_EQ(write(*probe, PropertyIds::PLUGIN_TYPE, Plugin::HDMI).getMessage(), "Unable to write!");
                  // B_9600 is not one of this core's rates, so the write is refused with the value
                  // in the detail before any request.
                  EXPECT_EQ(write(*probe, PropertyIds::UART_BAUDRATE_CURRENT, core::Baudrate::B_9600),
                            VoidResult::createError("Value is not valid for this property!",
                                                    "value: " + std::to_string(core::Baudrate::B_9600)));
              }),
              0u);

    // The value offers this core's items under their display texts.
    const auto transaction = probe->createTransaction();
    auto* value = dynamic_cast<core::PropertyValueEnum<core::Baudrate::Item>*>(
        transaction.getValuesTransaction().getValue(PropertyIds::UART_BAUDRATE_CURRENT));
    ASSERT_NE(value, nullptr);
    // Only these three rates are offered, which is why B_9600 was refused.
    EXPECT_EQ(value->getItems(), (std::map<core::Baudrate::Item, std::string>{{core::Baudrate::B_115200, "115200"},
                                                                               {core::Baudrate::B_921600, "921600"},
                                                                               {core::Baudrate::B_3000000, "3000000"}}));
}

TEST_F(RegistersZoz1280Test, WithTheUsbPlugInTheVideoFormatLeavesTheRegisterAlone)
{
    probe->addEnumDeviceValueSimpleAdapter<core::PluginZoz1280>(PropertyIds::PLUGIN_TYPE, {0x104, 0x107}, M, BOTH, NO,
                                                                NEVER, {});
    probe->addEnumDeviceValueSimpleAdapter<core::VideoFormat>(PropertyIds::VIDEO_FORMAT_CURRENT, {0x208, 0x20B}, M,
                                                              BOTH, M, BOTH, {});
    attachAs(0);
    setWord(0x104, 14); // USB
    setWord(0x208, 0x100);
    // Reading the plug-in type first gives the set the USB plug-in, under which the video-format
    // write below sends nothing.
    EXPECT_EQ(read<core::Plugin::Item>(*probe, PropertyIds::PLUGIN_TYPE)->value(), core::Plugin::USB);
    (void)read<core::VideoFormat::Item>(*probe, PropertyIds::VIDEO_FORMAT_CURRENT);

    // The in-memory link has no video stream to close; the write succeeds without a request.
    EXPECT_EQ(probe->getVideoStream().getMessage(), "Stream source not available!");
    // The write succeeds with no request, so 0x100 stays in the register while the held value
    // becomes POST_COLORING.
    EXPECT_EQ(writesDuring([&] {
                  EXPECT_EQ(write(*probe, PropertyIds::VIDEO_FORMAT_CURRENT, core::VideoFormat::POST_COLORING),
                            VoidResult::createOk());
              }),
              0u);
    EXPECT_EQ(word(0x208), 0x100u);
    EXPECT_EQ(probe->createTransaction().getValue<core::VideoFormat::Item>(PropertyIds::VIDEO_FORMAT_CURRENT)->value(),
              core::VideoFormat::POST_COLORING);
}

TEST_F(RegistersZoz1280Test, AdminOnlyWritesAreRefusedToTheUserType)
{
    probe->addEnumDeviceValueSimpleAdapter<core::SensorCintZoz1280>(PropertyIds::MANUAL_C_INT_CURRENT, {0x528, 0x52B},
                                                                    M, BOTH, M, Modes::ADMIN, {});
    attachAs(0);
    const auto transaction = probe->createTransaction();
    // The property is readable under BOTH read modes. Its write mode is ADMIN only, and status 0
    // attaches as the user type.
    EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::MANUAL_C_INT_CURRENT));
    EXPECT_FALSE(transaction.isPropertyWritable(PropertyIds::MANUAL_C_INT_CURRENT));
}

} // namespace
