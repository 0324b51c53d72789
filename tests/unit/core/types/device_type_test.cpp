/*
 * Checks at compile time that a device type cannot be made from nothing or from a number. At run
 * time, copies must compare equal, order must follow the ordinal, and the type must work inside an
 * optional and as a map key.
 */
#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>

#include <gtest/gtest.h>

#include "core/types/device_types.h"

namespace {

// Nothing outside the model classes can make a device type, so there is never a ninth.
static_assert(!std::is_default_constructible_v<core::DeviceType>);
static_assert(!std::is_constructible_v<core::DeviceType, std::uint64_t>);
static_assert(!std::is_constructible_v<core::DeviceType, int>);

TEST(DeviceTypeTest, CopiesCompareAndOrderByOrdinal)
{
    const core::DeviceType first = core::DeviceTypeDod640::ADMIN;
    const core::DeviceType second = core::DeviceTypeZoz1280::USER;
    const core::DeviceType copy = second;
    const std::optional<core::DeviceType> held = copy;
    // The map sorts by ordinal: DOD640 ADMIN (ordinal 1) comes first even though it was listed
    // after ZOZ1280 USER (ordinal 6).
    const std::map<core::DeviceType, int> keyed{{second, 2}, {first, 1}};
    EXPECT_EQ(copy, second);
    EXPECT_NE(copy, first);
    EXPECT_LT(first, second);
    EXPECT_EQ(held, second);
    EXPECT_EQ(keyed.begin()->first, first);
    EXPECT_EQ(core::DeviceType::getAll().size(), core::DeviceType::COUNT);
}

} // namespace
