// The in-memory core that many tests read their results back from: what was written reads back byte for
// byte wherever the bytes lie, including across its internal pages and past the end of the address space.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MemoryDeviceTest, WrittenBytesReadBackAndTheRestReadsZero)
{
    const struct {
        const char* name;
        std::uint32_t address;
        Bytes written;
        std::uint32_t readAddress;
        Bytes expected;
    } cases[] = {
        {"inside one page", 0x10, {1, 2, 3}, 0x0F, {0, 1, 2, 3, 0}},
        {"across a page boundary", 0x0FFE, {1, 2, 3, 4}, 0x0FFD, {0, 1, 2, 3, 4, 0}},
        {"over three pages", 0x1FFF, Bytes(4098, 7), 0x2FFF, {7, 7, 0}},
        {"past the end of the address space", 0xFFFFFFFE, {1, 2, 3, 4}, 0xFFFFFFFD, {0, 1, 2, 3, 4, 0}},
        {"read wrapping into unwritten memory", 0xFFFFFFFF, {9}, 0xFFFFFFFE, {0, 9, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::MemoryDevice device;
        ASSERT_TRUE(device.write(c.written, c.address, {}).isOk());
        Bytes read(c.expected.size(), 0xEE);
        ASSERT_TRUE(device.read(read, c.readAddress, {}).isOk());
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(device.bytes(c.readAddress, c.expected.size()), c.expected);
    }
}

TEST(MemoryDeviceTest, OverwriteKeepsTheNeighbours)
{
    testing_support::MemoryDevice device;
    device.setBytes(0x0FFC, Bytes(8, 0xAA));
    device.setWord(0x0FFE, 0x04030201);
    EXPECT_EQ(device.bytes(0x0FFB, 10), (Bytes{0, 0xAA, 0xAA, 1, 2, 3, 4, 0xAA, 0xAA, 0}));
    EXPECT_EQ(device.word(0x0FFE), 0x04030201u);
}

} // namespace
