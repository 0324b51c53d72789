// A program of its own that names no device-type constant: the list of device types must not depend
// on which object files of the library the linker pulls in.

#include <gtest/gtest.h>

#include "core/types/device_type.h"

namespace {

TEST(DeviceTypesLinkTest, AllEightExistWithoutNamingAConstant)
{
    const auto& all = core::DeviceType::getAll();
    ASSERT_EQ(all.size(), 8u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].ordinal(), i);
    }
}

} // namespace
