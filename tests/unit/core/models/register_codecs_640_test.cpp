/*
 * Unit tests for the 640 register codecs and the adapter builders that use them. The codec tests
 * drive readers, writers and transforms against an in-memory device, setting words or bytes and
 * checking decoded values and the words written back, including masks, sign, text fields,
 * versions, MCP9804 temperatures, fixed-point fields and enumerations. The builder tests register
 * adapters on a test property set, connect it as a Dod640 user, and write through transactions to
 * check that values are snapped first, then range-checked, and that read-only adapters never
 * write.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/memory_device.h"
#include "support/test_properties.h"

namespace {

using core::AddressRange;
using core::ValueResult;
using core::VoidResult;
using testing_support::MemoryDevice;
using Bytes = std::vector<std::uint8_t>;

// One four-byte register that every codec test reads and writes.
constexpr AddressRange REG{0x100, 0x103};

// Two items share register value 1; item FPS_60 has value 2.
struct SharedValueHolder {
    using Item = core::Framerate::Item;
    static constexpr std::uint32_t registerMask = 0x3;
    // FPS_8_57 and FPS_30 share register value 1, so reading 1 shows which of two items the lookup
    // picks, and writing FPS_30 shows the code it stores.
    static constexpr auto nameTable = core::enumTable<Item, core::EnumDeviceEntry>({
        {core::Framerate::FPS_8_57, {"slow", "SLOW", 1}},
        {core::Framerate::FPS_30, {"also slow", "ALSO_SLOW", 1}},
        {core::Framerate::FPS_60, {"fast", "FAST", 2}},
    });
};

class RegisterCodecs640Test : public ::testing::Test {
protected:
    template <typename T>
    ValueResult<T> read(const core::RegisterReader<T>& reader, std::uint32_t word)
    {
        // Sets the register word and reads it through the reader in one step.
        device.setWord(REG.firstAddress, word);
        return reader(&device);
    }

    MemoryDevice device;
    // The transforms do not look at the transaction.
    std::shared_ptr<core::PropertyValues> values = core::PropertyValues::create();
    // One transaction passed to each transform.
    core::PropertyValues::Transaction none = values->createTransaction();
};

TEST_F(RegisterCodecs640Test, WordRegistersReadUnderTheirMaskAndWriteWholeWords)
{
    // Only the masked bit counts: 2 reads false and 3 reads true.
    EXPECT_FALSE(read(core::createBoolReader(REG, 0x1), 2).value());
    EXPECT_TRUE(read(core::createBoolReader(REG, 0x1), 3).value());
    // 0x1234 masked by 0xF leaves 4.
    EXPECT_EQ(read(core::createUnsignedReader(REG, 0xF), 0x1234).value(), 4u);
    // The signed reader takes all 32 bits as two's complement: 0xFFFFFF38 is -200, but 0x0000FF38
    // is 65336, not a 16-bit negative.
    EXPECT_EQ(read(core::createSignedReader(REG), 0xFFFFFF38).value(), -200);
    EXPECT_EQ(read(core::createSignedReader(REG), 0x0000FF38).value(), 65336);

    // All bits set first, so the checks show that the bool writer stores only the bit, with every
    // other bit cleared.
    device.setWord(REG.firstAddress, 0xFFFFFFFF);
    ASSERT_TRUE(core::createBoolWriter(REG, 0x1)(&device, true).isOk());
    EXPECT_EQ(device.word(REG.firstAddress), 0x1u);
    ASSERT_TRUE(core::createBoolWriter(REG, 0x1)(&device, false).isOk());
    EXPECT_EQ(device.word(REG.firstAddress), 0x0u);
    ASSERT_TRUE(core::createUnsignedWriter(REG)(&device, 9).isOk());
    EXPECT_EQ(device.word(REG.firstAddress), 0x9u);
    // -5 is stored as its 32-bit two's complement, 0xFFFFFFFB.
    ASSERT_TRUE(core::createSignedWriter(REG)(&device, -5).isOk());
    EXPECT_EQ(device.word(REG.firstAddress), 0xFFFFFFFBu);
}

TEST_F(RegisterCodecs640Test, FailedDeviceAccessIsTheResultUnchanged)
{
    const VoidResult failure = VoidResult::createError("Read error!", "no answer");
    // Every reader passes the device's read error on as it is, including the string and
    // enumeration readers.
    device.failReads(failure);
    EXPECT_EQ(read(core::createUnsignedReader(REG, 0xF), 1).toVoidResult(), failure);
    EXPECT_EQ(read(core::createStringReader({0x100, 0x107}), 1).toVoidResult(), failure);
    EXPECT_EQ(read(core::createEnumReader<core::Framerate>(REG), 1).toVoidResult(), failure);
    // The writers pass on the device's write error the same way.
    device.failWrites(failure);
    EXPECT_EQ(core::createSignedWriter(REG)(&device, 1), failure);
}

TEST_F(RegisterCodecs640Test, TextFieldsDropControlBytesAndArePaddedOrCut)
{
    const AddressRange field{0x200, 0x207};
    const auto reader = core::createStringReader(field);
    device.setBytes(0x200, {0x41, 0x42, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(reader(&device).value(), "AB");
    // The newline 0x0A and DEL 0x7F are dropped and 0xC3 is kept, so bytes of 0x80 and above
    // survive.
    device.setBytes(0x200, {0x41, 0x0A, 0x42, 0x7F, 0xC3, 0, 0, 0});
    EXPECT_EQ(reader(&device).value(), "AB\xC3");

    const auto writer = core::createStringWriter(field);
    // A short text is padded with zero bytes up to the field's eight bytes.
    ASSERT_TRUE(writer(&device, "ABC").isOk());
    EXPECT_EQ(device.bytes(0x200, 8), (Bytes{0x41, 0x42, 0x43, 0, 0, 0, 0, 0}));
    // A long text is cut to eight bytes; the ninth byte, outside the field, is still zero.
    ASSERT_TRUE(writer(&device, "0123456789").isOk());
    EXPECT_EQ(device.bytes(0x200, 9), (Bytes{'0', '1', '2', '3', '4', '5', '6', '7', 0}));
}

TEST_F(RegisterCodecs640Test, VersionIsMajorMinorThenPatchOfTwoBytes)
{
    device.setBytes(0x100, {0x07, 0x01, 0x02, 0x03});
    // Bytes 07 01 02 03 give major 3 from the last byte, minor 2, and patch 0x0107, that is 263,
    // from the first two bytes with the low byte first.
    EXPECT_EQ(core::createVersionReader(REG)(&device).value(), core::Version(3, 2, 263));
}

TEST_F(RegisterCodecs640Test, Mcp9804DecodesAndEncodesItsTemperatureWord)
{
    struct Read {
        std::uint16_t word;
        double signedValue;
        double unsignedValue;
    };
    // The value counts sixteenths of a degree in the low 12 bits with bit 12 as the sign; bits 13
    // to 15 are ignored, so 0xE190 is still 25.0. 0x1FF0 is -1 when signed and 255 when unsigned;
    // 0x1000 is -0.0 in both formats.
    const Read reads[] = {
        {0x0190, 25.0, 25.0}, {0xE190, 25.0, 25.0}, {0x1FF0, -1.0, 255.0}, {0x1000, -0.0, -0.0}, {0x0000, 0.0, 0.0},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.word);
        for (const bool signedFormat : {true, false}) {
            const double value = core::decodeMcp9804(r.word, signedFormat);
            const double expected = signedFormat ? r.signedValue : r.unsignedValue;
            EXPECT_EQ(value, expected);
            // The sign bit is compared too, since -0.0 equals 0.0 under ==.
            EXPECT_EQ(std::signbit(value), std::signbit(expected));
        }
    }
    // The reader takes the first 16-bit word of the range.
    device.setBytes(0x100, {0xF0, 0x1F, 0x55, 0x55});
    // Bytes F0 1F, low byte first, make 0x1FF0, which is -1.0 in the signed format; the two bytes
    // after them are ignored.
    EXPECT_EQ(core::createMcp9804Reader(REG, true)(&device).value(), -1.0);

    struct Write {
        double value;
        bool signedFormat;
        double transformed;
        std::uint16_t word;
    };
    // The transform maps -1.0 to 255.0 without the signed format, snaps 25.03 to 25.0, and wraps
    // 300.0 into 12 bits: 4800 sixteenths minus 4096 leaves 704, that is 0x2C0, or 44.0.
    const Write writes[] = {
        {-1.0, true, -1.0, 0x1FF0},   {-1.0, false, 255.0, 0x0FF0}, {25.03, true, 25.0, 0x0190},
        {-0.0, true, -0.0, 0x1000},   {300.0, false, 44.0, 0x02C0},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.value);
        const double transformed = core::createMcp9804Transform(w.signedFormat)(w.value, none);
        EXPECT_EQ(transformed, w.transformed);
        ASSERT_TRUE(core::createMcp9804Writer(REG)(&device, transformed).isOk());
        // The word is stored low byte first, and the other two bytes of the range are written as
        // zero.
        EXPECT_EQ(device.bytes(0x100, 4),
                  (Bytes{static_cast<std::uint8_t>(w.word), static_cast<std::uint8_t>(w.word >> 8), 0, 0}));
    }
}

TEST_F(RegisterCodecs640Test, FixedPointFieldIsReadModifyWritten)
{
    // Shift 2, width 5, two fractional bits: five bits from bit 2 on give the mask 0x7C.
    const core::FixedPointField640 field{2, 5, 2}; // mask 0x7C
    EXPECT_EQ(field.mask(), 0x7Cu);
    // 0x1C shifted right by 2 is 7 quarters, 1.75.
    EXPECT_EQ(read(core::createFixedPointReader(REG, field), 0x1C).value(), 1.75);

    const auto transform = core::createFixedPointTransform(field);
    // 1.6 becomes 6 quarters, 1.5; 10.0 is 40 quarters, which five bits hold as 8, that is 2.0.
    EXPECT_EQ(transform(1.6, none), 1.5);
    EXPECT_EQ(transform(10.0, none), 2.0);

    // 0xFFFFFF83 has every bit outside the field set, so the write must keep them.
    device.setWord(REG.firstAddress, 0xFFFFFF83);
    ASSERT_TRUE(core::createFixedPointWriter(REG, field)(&device, 1.6).isOk());
    // The field is cleared and 6 shifted left by 2, 0x18, is ORed in: 0xFFFFFF83 becomes
    // 0xFFFFFF9B.
    EXPECT_EQ(device.word(REG.firstAddress), 0xFFFFFF9Bu);

    // Without the word the other settings in it are unknown: the read's error, and nothing written.
    const VoidResult busy = VoidResult::createError("Camera is busy!", "address: 0x100");
    // A failed read makes the fixed-point writer stop, since it needs the current word to keep the
    // other bits.
    device.failReads(busy);
    const std::size_t writes = device.writeCount();
    EXPECT_EQ(core::createFixedPointWriter(REG, field)(&device, 1.75), busy);
    EXPECT_EQ(device.writeCount(), writes);
    device.failReads(std::nullopt);
    // After reads are restored the word still holds the earlier value.
    EXPECT_EQ(device.word(REG.firstAddress), 0xFFFFFF9Bu);
}

// A value that has no register word is never converted to an integer: the writers refuse it without
// touching the device, and the transforms leave it for the range check.
TEST_F(RegisterCodecs640Test, ValuesWithoutRegisterWordAreRefused)
{
    // NaN, both infinities and a value far beyond any register width.
    const double requests[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300};
    const core::FixedPointField640 field{2, 5, 2};
    for (const double value : requests) {
        SCOPED_TRACE(value);
        const std::size_t writes = device.writeCount();
        const std::size_t reads = device.readCount();
        // Both writers return "Value out of range!" and read and write nothing, as the counters
        // below show.
        EXPECT_EQ(core::createMcp9804Writer(REG)(&device, value).getMessage(), "Value out of range!");
        EXPECT_EQ(core::createFixedPointWriter(REG, field)(&device, value).getMessage(), "Value out of range!");
        EXPECT_EQ(device.writeCount(), writes);
        EXPECT_EQ(device.readCount(), reads);
        const double mcp = core::createMcp9804Transform(true)(value, none);
        const double fixed = core::createFixedPointTransform(field)(value, none);
        // The transforms return such a value unchanged, a NaN as a NaN, so the later range check
        // sees it as it was.
        EXPECT_TRUE(std::isnan(value) ? std::isnan(mcp) && std::isnan(fixed) : mcp == value && fixed == value);
    }
}

TEST_F(RegisterCodecs640Test, EnumerationsMaskThenLookUpTheRegisterValue)
{
    const auto reader = core::createEnumReader<SharedValueHolder>(REG);
    // 0xFFFFFFF2 masked by 0x3 is 2, FPS_60.
    EXPECT_EQ(read(reader, 0xFFFFFFF2).value(), core::Framerate::FPS_60); // bits above the mask ignored
    EXPECT_EQ(read(reader, 0x1).value(), core::Framerate::FPS_8_57);      // the lower of two items
    // 0xF3 masked is 3, which no item has; the detail names the masked code, not the whole word.
    EXPECT_EQ(read(reader, 0xF3).toVoidResult(), VoidResult::createError("Value out of range!", "value: 3"));

    // An item's register value is written as the whole word.
    const auto writer = core::createEnumWriter<SharedValueHolder>(REG);
    ASSERT_TRUE(writer(&device, core::Framerate::FPS_30).isOk());
    EXPECT_EQ(device.word(REG.firstAddress), 1u);
    const std::size_t writes = device.writeCount();
    // An item that is not in the table is refused, and nothing is written.
    EXPECT_EQ(writer(&device, static_cast<core::Framerate::Item>(7)),
              VoidResult::createError("Value out of range!", "value: 7"));
    EXPECT_EQ(device.writeCount(), writes);

    // A model table: the Dod640 capacitance register runs opposite to the items.
    EXPECT_EQ(read(core::createEnumReader<core::SensorCintDod640>(REG), 0x5).value(), core::SensorCint::CINT_6_5_GAIN_1_00);
    // Masks of the general tables.
    EXPECT_EQ(core::registerMask640<core::Plugin>, 0xFu);
    // These register masks are fixed per table and checked as constants.
    EXPECT_EQ(core::registerMask640<core::InternalShutterState>, 0x1u);
    EXPECT_EQ(core::registerMask640<core::ImageEqualizationTypeDod640>, 0x1u);
}

// The builders on a property set: transform before validation, the exact range detail, and no writer
// where the write mode flags are NONE.
class AdapterBuilders640Test : public ::testing::Test {
protected:
    // Registers one built value and its adapter on the test property set.
    void add(const core::ValueAdapterPair& pair) { properties->addValueAdapter(pair.value, pair.adapter); }
    // After the adapters are registered, as a property set attaches a core.
    void connect() { properties->connect(core::DeviceTypeDod640::USER); }

    template <typename T>
    VoidResult set(core::PropertyId id, const T& value)
    {
        const auto transaction = properties->createTransaction();
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        return adapter->setValue(value, transaction.getValuesTransaction());
    }

    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<testing_support::TestProperties> properties = testing_support::TestProperties::create(device);
    // Builders get the three Dod640 device types and the property set's task creator.
    core::BuilderContext640 context{{core::DeviceTypeDod640::USER, core::DeviceTypeDod640::ADMIN,
                                     core::DeviceTypeDod640::LOADER},
                                    properties->taskCreator()};
    // Read and write both allowed on main firmware in any mode.
    const core::AccessPairs640 readWrite{core::DeviceFlags640::MAIN, core::ModeFlags640::ANY,
                                         core::DeviceFlags640::MAIN, core::ModeFlags640::ANY};
};

TEST_F(AdapterBuilders640Test, RequestsAreSnappedThenChecked)
{
    using Ids = core::PropertyIds;
    // Gamma with the field used in the codec test above, limits 0.25 to 4.0.
    add(core::makeFixedPointAdapter640(context, Ids::GAMMA_CORRECTION_CURRENT, REG, readWrite, {2, 5, 2}, 0.25, 4.0));
    add(core::makeUnsignedAdapter640(context, Ids::SHUTTER_COUNTER, {0x104, 0x107}, 0xFF, readWrite, 1, 100));
    // An unsigned-format temperature with no lower or upper limit.
    add(core::makeMcp9804Adapter640(context, Ids::SHUTTER_TEMPERATURE, {0x108, 0x10B}, readWrite, false, std::nullopt,
                                    std::nullopt));
    connect();

    // 1.6 is snapped to 1.5, six quarters, which shifted left by 2 is 0x18 in the register.
    ASSERT_TRUE(set(Ids::GAMMA_CORRECTION_CURRENT, 1.6).isOk()); // snapped to 1.5
    EXPECT_EQ(device->word(REG.firstAddress), 0x18u);             // 6 quarters, shifted by 2
    // The range error's detail names the request and both limits.
    EXPECT_EQ(set(Ids::SHUTTER_COUNTER, 101u), VoidResult::createError("Value out of range!", "value: 101 min: 1 max: 100"));
    // Outside the limits nothing is snapped: 10.0 would wrap to 2.0 in five bits of quarters, and -1.0
    // to 255.0 in a temperature without the signed format.
    const std::size_t writes = device->writeCount();
    // Refused writes change nothing, so the counter and the word from the earlier write are
    // checked.
    EXPECT_EQ(set(Ids::GAMMA_CORRECTION_CURRENT, 10.0),
              VoidResult::createError("Value out of range!", "value: 10 min: 0.25 max: 4"));
    EXPECT_EQ(set(Ids::GAMMA_CORRECTION_CURRENT, std::nan("")).getMessage(), "Value out of range!");
    // Without the signed format, -1.0 is refused rather than stored as 255.0.
    EXPECT_EQ(set(Ids::SHUTTER_TEMPERATURE, -1.0).getMessage(), "Value out of range!");
    EXPECT_EQ(device->writeCount(), writes);
    EXPECT_EQ(device->word(REG.firstAddress), 0x18u);
}

TEST_F(AdapterBuilders640Test, NoWriterWithoutWriteModeFlags)
{
    using Ids = core::PropertyIds;
    // The same read access, but the write mode flags are NONE, so no writer is built.
    const core::AccessPairs640 readOnly{core::DeviceFlags640::MAIN, core::ModeFlags640::ANY, core::DeviceFlags640::MAIN,
                                        core::ModeFlags640::NONE};
    add(core::makeBoolAdapter640(context, Ids::IMAGE_FREEZE, REG, 0x1, readOnly));
    // The version adapter is built with no access pairs, and writing it is refused the same way.
    add(core::makeVersionAdapter640(context, Ids::MAIN_FIRMWARE_VERSION, {0x104, 0x107}));
    connect();
    EXPECT_EQ(set(Ids::IMAGE_FREEZE, true).getMessage(), "Unable to write!");
    EXPECT_EQ(set(Ids::MAIN_FIRMWARE_VERSION, core::Version(1, 2, 3)).getMessage(), "Unable to write!");
    // Neither refused write reached the device.
    EXPECT_EQ(device->writeCount(), 0u);
}

TEST_F(AdapterBuilders640Test, EnumerationValuesAllowOnlyTheTableItems)
{
    using Ids = core::PropertyIds;
    // Baud rates take their codes from the Dod640 table.
    add(core::makeEnumAdapter640<core::BaudrateDod640>(context, Ids::UART_BAUDRATE_CURRENT, REG, readWrite, {}, {}));
    connect();
    // 9600 is not in that table and is refused with "value: 0" as detail.
    EXPECT_EQ(set(Ids::UART_BAUDRATE_CURRENT, core::Baudrate::B_9600),
              VoidResult::createError("Value is not valid for this property!", "value: 0"));
    EXPECT_TRUE(set(Ids::UART_BAUDRATE_CURRENT, core::Baudrate::B_921600).isOk());
    // 921600 is stored as its table code, 7, matching the Red640A2 in-flash baud-rate read.
    EXPECT_EQ(device->word(REG.firstAddress), 7u);
}

} // namespace
