/*
 * Checks the complete list of device types. There are eight, in model order: DOD640 and RED640A2
 * each with user, admin and loader, then ZOZ1280 with user and admin. Each ordinal equals the
 * type's position in that list. loginRoleOf maps each type to the role of the same name, and an
 * empty optional to NONE.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/device_types.h"

namespace {

TEST(ModelDeviceTypesTest, EightConstantsInModelOrder)
{
    const std::vector<core::DeviceType> expected = {
        core::DeviceTypeDod640::USER,   core::DeviceTypeDod640::ADMIN,   core::DeviceTypeDod640::LOADER,
        core::DeviceTypeRed640A2::USER, core::DeviceTypeRed640A2::ADMIN, core::DeviceTypeRed640A2::LOADER,
        core::DeviceTypeZoz1280::USER,  core::DeviceTypeZoz1280::ADMIN,
    };
    EXPECT_EQ(core::DeviceType::getAll(), expected);
    // getAll is indexed by ordinal, so the constant at position i must report ordinal i.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].ordinal(), i);
    }
    // The same role name in two models is two distinct types.
    EXPECT_NE(core::DeviceTypeDod640::USER, core::DeviceTypeRed640A2::USER);
}

TEST(ModelDeviceTypesTest, LoginRoles)
{
    struct Case {
        std::optional<core::DeviceType> type;
        core::LoginRole::Item role;
    };
    const Case cases[] = {
        {std::nullopt, core::LoginRole::NONE},
        {core::DeviceTypeDod640::USER, core::LoginRole::USER},
        {core::DeviceTypeDod640::ADMIN, core::LoginRole::ADMIN},
        {core::DeviceTypeDod640::LOADER, core::LoginRole::LOADER},
        {core::DeviceTypeRed640A2::USER, core::LoginRole::USER},
        {core::DeviceTypeRed640A2::ADMIN, core::LoginRole::ADMIN},
        {core::DeviceTypeRed640A2::LOADER, core::LoginRole::LOADER},
        {core::DeviceTypeZoz1280::USER, core::LoginRole::USER},
        {core::DeviceTypeZoz1280::ADMIN, core::LoginRole::ADMIN},
    };
    for (const auto& c : cases) {
        // Prints the ordinal, or 99 for the empty case, so that a failing row can be identified.
        EXPECT_EQ(core::loginRoleOf(c.type), c.role) << (c.type ? c.type->ordinal() : 99);
    }
}

} // namespace
