/*
 * Tests the word helpers against a simulated memory device. Ranges are read as whole words,
 * little-endian by default, and ranges without a whole word fail before the device is read. Words
 * are written in the device's byte order. A failed byte read returns its error and leaves the
 * caller's buffer as it was.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/device_words.h"
#include "support/memory_device.h"

namespace {

using core::AddressRange;
using core::connection::readRange;
using testing_support::MemoryDevice;
using Bytes = std::vector<std::uint8_t>;

TEST(DeviceWordsTest, RangesAreReadAsTheirWholeWords)
{
    MemoryDevice device;
    device.setBytes(0x0, {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE});
    device.setBytes(0xC, {0x18, 0x00, 0x38, 0xFF});
    // Ranges include both ends, so 0xC–0xF is the four bytes 18 00 38 FF, which read little-endian
    // give 0xFF380018.
    EXPECT_EQ(readRange<std::uint32_t>(&device, {0xC, 0xF}, {}).value(), std::vector<std::uint32_t>{0xFF380018});
    // 0x0–0x2 holds three bytes: only the whole half-word 34 12 comes back, and the odd byte at
    // 0x2 is dropped.
    EXPECT_EQ(readRange<std::uint16_t>(&device, {0x0, 0x2}, {}).value(), std::vector<std::uint16_t>{0x1234});
    EXPECT_EQ(readRange<std::uint32_t>(&device, {0x0, 0x6}, {}).value(), std::vector<std::uint32_t>{0x56781234});
    EXPECT_EQ(readRange<std::int16_t>(&device, {0xC, 0xD}, {}).value(), std::vector<std::int16_t>{0x18});
    // The second half-word, 38 FF, is 0xFF38, which is -200 as a signed 16-bit value.
    EXPECT_EQ(readRange<std::int16_t>(&device, {0xC, 0xF}, {}).value(), (std::vector<std::int16_t>{0x18, -200}));
    EXPECT_EQ(core::connection::readWord(&device, AddressRange{0x4, 0x7}).value(), 0xDEF09ABCu);

    // Without a whole word nothing is read, so a caller never looks past the end of what came back.
    const std::size_t reads = device.readCount();
    // These are three bytes, a range whose end is before its start, and the full 32-bit space; the
    // read counter checked after the loop shows the device was never asked.
    for (const AddressRange range : {AddressRange{0x0, 0x2}, AddressRange{0x5, 0x4}, AddressRange{0, 0xFFFFFFFF}}) {
        SCOPED_TRACE(range.toString());
        EXPECT_EQ(readRange<std::uint32_t>(&device, range, {}).getMessage(), "Read error!");
    }
    EXPECT_EQ(device.readCount(), reads);
}

TEST(DeviceWordsTest, WordsAreWrittenInTheDeviceByteOrder)
{
    const std::uint32_t words[] = {0x11223344, 0xAABBCCDD};
    const std::uint16_t halves[] = {0x1234};
    MemoryDevice little;
    ASSERT_TRUE(core::connection::writeWords(&little, std::span<const std::uint32_t>(words), 0x10, {}).isOk());
    ASSERT_TRUE(core::connection::writeWords(&little, std::span<const std::uint16_t>(halves), 0x20, {}).isOk());
    EXPECT_EQ(little.bytes(0x10, 8), (Bytes{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
    EXPECT_EQ(little.bytes(0x20, 2), (Bytes{0x34, 0x12}));

    // Constructed with 1, this device takes words most significant byte first, as the expected
    // bytes below show; only the first 32-bit word is written here.
    MemoryDevice big(1);
    ASSERT_TRUE(core::connection::writeWords(&big, std::span<const std::uint32_t>(words, 1), 0x10, {}).isOk());
    ASSERT_TRUE(core::connection::writeWords(&big, std::span<const std::uint16_t>(halves), 0x20, {}).isOk());
    EXPECT_EQ(big.bytes(0x10, 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(big.bytes(0x20, 2), (Bytes{0x12, 0x34}));
    // Reading back from the same device gives the original value, so reads follow the device's
    // byte order too.
    EXPECT_EQ(readRange<std::uint32_t>(&big, {0x10, 0x13}, {}).value().front(), 0x11223344u);
}

TEST(DeviceWordsTest, AFailedByteReadLeavesTheDestination)
{
    MemoryDevice device;
    device.failReads(core::VoidResult::createError("Read error!", "no answer"));
    // The buffer is prefilled so the final check can tell whether the failed read wrote into it.
    Bytes destination{1, 2, 3};
    EXPECT_EQ(core::connection::readWords(&device, std::span<std::uint8_t>(destination), 0x0, {}).getDetail(),
              "no answer");
    EXPECT_EQ(destination, (Bytes{1, 2, 3}));
}

} // namespace
