// The memory maps of the two 640-class cores: which table each device type selects, the first-match
// lookup, and the model-neutral list.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/dod640/memory_space_dod640.h"
#include "core/models/red640a2/memory_space_red640a2.h"

namespace {

using core::DeviceType;
using core::DeviceTypeDod640;
using core::DeviceTypeRed640A2;
using core::connection::AddressRange;
using core::connection::GenericMemoryDescriptor;
using core::MemoryDescriptor640;
using core::MemorySpace640;
using core::MemorySpaceDod640;
using core::MemorySpaceRed640A2;
using core::MemoryType640;

using MakeSpace = std::function<MemorySpace640()>;

// Returns the kind of each descriptor in table order, so each test compares whole tables.
std::vector<std::uint32_t> kindsOf(const MemorySpace640& space)
{
    std::vector<std::uint32_t> kinds;
    for (const GenericMemoryDescriptor& descriptor : space.getDescriptors()) {
        kinds.push_back(descriptor.kind);
    }
    return kinds;
}

TEST(MemorySpace640Test, DeviceTypeSelectsTheTable)
{
    // Without a device type, the table has two regions.
    const std::vector<std::uint32_t> none{0, 0};
    // A loader table has nine regions and a main table eleven, each listed by kind number.
    const std::vector<std::uint32_t> loader{0, 0, 0, 0, 0, 0, 0, 2, 2};
    const std::vector<std::uint32_t> main{0, 0, 0, 0, 0, 0, 1, 2, 3, 2, 2};
    const struct {
        const char* name;
        MakeSpace make;
        std::vector<std::uint32_t> kinds;
    } cases[] = {
        {"Dod640 without type", [] { return MemorySpaceDod640(std::nullopt); }, none},
        {"Dod640 loader", [] { return MemorySpaceDod640(DeviceTypeDod640::LOADER); }, loader},
        {"Dod640 user", [] { return MemorySpaceDod640(DeviceTypeDod640::USER); }, main},
        {"Dod640 admin", [] { return MemorySpaceDod640(DeviceTypeDod640::ADMIN); }, main},
        {"Red640A2 without type", [] { return MemorySpaceRed640A2(std::nullopt); }, none},
        {"Red640A2 loader", [] { return MemorySpaceRed640A2(DeviceTypeRed640A2::LOADER); }, loader},
        {"Red640A2 user", [] { return MemorySpaceRed640A2(DeviceTypeRed640A2::USER); }, main},
        // Each model compares with its own loader constant only.
        {"Red640A2 with the Dod640 loader", [] { return MemorySpaceRed640A2(DeviceTypeDod640::LOADER); }, main},
        {"Dod640 with the Red640A2 loader", [] { return MemorySpaceDod640(DeviceTypeRed640A2::LOADER); }, main},
    };
    for (const auto& c : cases) {
        // The case name is printed on a mismatch, so the failing model and type are identified.
        EXPECT_EQ(kindsOf(c.make()), c.kinds) << c.name;
    }

    // The generic records keep range, alignment and request limit.
    const std::vector<GenericMemoryDescriptor> generic = MemorySpaceDod640(DeviceTypeDod640::USER).getDescriptors();
    // Index 6 is the main table's only kind-1 region, with alignment 1 and a request limit of 1.
    EXPECT_EQ(generic[6], (GenericMemoryDescriptor{{0x50000000, 0x500000F9}, 1, 1, 1}));
    // Index 8 runs to the top of the address space, with alignment 8 and a limit of 248.
    EXPECT_EQ(generic[8], (GenericMemoryDescriptor{{0xE0000000, 0xFFFFFFFF}, 3, 8, 248}));
    // Index 10 is the low flash, with alignment 4 and a limit of 252.
    EXPECT_EQ(generic[10], (GenericMemoryDescriptor{{0x003F0000, 0x007FC543}, 2, 4, 252}));
}

TEST(MemorySpace640Test, LookupTakesTheFirstRegionHoldingTheWholeRange)
{
    const std::optional<DeviceType> none;
    const MemoryDescriptor640 statusWord{0x0000000C, 0x0000000F, MemoryType640::REGISTERS, 4, 4};
    const MemoryDescriptor640 lowFlash{0x003F0000, 0x007FC543, MemoryType640::FLASH, 4, 252};
    const MemoryDescriptor640 highFlash{0xD0000000, 0xDFFFFFFF, MemoryType640::FLASH, 4, 252};
    // The whole range must lie inside one region. 0xFFC-0x1003 and the loader's 0x0-0x7 each span
    // two regions and are rejected. Before identification the trigger word 0x4-0x7 is not mapped,
    // while the status word is.
    const struct {
        const char* name;
        std::optional<DeviceType> deviceType;
        AddressRange range;
        std::optional<MemoryDescriptor640> found; // empty: "Invalid address!"
    } cases[] = {
        {"status word before identification", none, {0xC, 0xF}, statusWord},
        {"trigger word before identification", none, {0x4, 0x7}, std::nullopt},
        {"loader flash", DeviceTypeDod640::LOADER, {0x00400000, 0x00400003}, lowFlash},
        {"main flash", DeviceTypeDod640::USER, {0x00400000, 0x00400003}, lowFlash},
        {"main flash at 0xD0000000", DeviceTypeDod640::USER, {0xD0000000, 0xD00000FB}, highFlash},
        {"leaving the register block", DeviceTypeDod640::USER, {0x00000FFC, 0x00001003}, std::nullopt},
        {"straddling two loader registers", DeviceTypeDod640::LOADER, {0x0, 0x7}, std::nullopt},
        {"up to the end of the address space", DeviceTypeDod640::USER, {0xFFFFFFF8, 0xFFFFFFFF},
         MemoryDescriptor640{0xE0000000, 0xFFFFFFFF, MemoryType640::UNITS_OF_8, 8, 248}},
    };
    for (const auto& c : cases) {
        // A new space is built for each case from its device type.
        const auto result = MemorySpaceDod640(c.deviceType).findDescriptor(c.range);
        if (c.found) {
            ASSERT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
            EXPECT_EQ(result.value(), *c.found) << c.name;
        } else {
            EXPECT_EQ(result.getMessage(), "Invalid address!") << c.name;
            EXPECT_EQ(result.getDetail(), "range: " + c.range.toString()) << c.name;
            // A rejection carries no specific info beyond its message and detail.
            EXPECT_EQ(result.getSpecificInfo(), nullptr) << c.name;
        }
    }
    // Ranges are written as two eight-digit hex addresses in brackets.
    EXPECT_EQ(MemorySpaceDod640(none).findDescriptor({0x4, 0x7}).getDetail(), "range: [0x00000004 - 0x00000007]");
}

} // namespace
