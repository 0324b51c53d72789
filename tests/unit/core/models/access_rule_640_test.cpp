/*
 * Checks the status functions that createStatusFunction640 builds from a read pair and a write
 * pair of device and mode flags over the Dod640 device types. The first test gives each pair
 * alone, once as read and once as write, and checks which of four device states it allows. The
 * second joins two pairs and shows that device types of other models get nothing. Both tests share
 * one type set built on first call.
 */
#include <optional>

#include <gtest/gtest.h>

#include "core/models/common640/access_rule_640.h"
#include "core/types/device_types.h"

namespace {

using core::DeviceFlags640;
using core::DeviceType;
using core::DeviceTypeDod640;
using core::ModeFlags640;
using Status = core::PropertyAdapterBase::Status;

// Made on first use: the device-type constants exist only once the library has loaded.
const core::DeviceTypes640& dod640Types()
{
    static const core::DeviceTypes640 types{DeviceTypeDod640::USER, DeviceTypeDod640::ADMIN, DeviceTypeDod640::LOADER};
    return types;
}

// The access pairs the register maps use, as read pairs with no write, across the device states.
TEST(AccessRule640Test, PairsAllowExactlyTheirDeviceStates)
{
    struct Pair {
        DeviceFlags640 device;
        ModeFlags640 mode;
        bool none, user, admin, loader;
    };
    const Pair pairs[] = {
        {DeviceFlags640::NONE, ModeFlags640::NONE, false, false, false, false},
        {DeviceFlags640::MAIN, ModeFlags640::ADMIN, false, false, true, false},
        {DeviceFlags640::MAIN, ModeFlags640::ANY, false, true, true, false},
        {DeviceFlags640::LOADER, ModeFlags640::OTHER, false, false, false, true},
        {DeviceFlags640::ANY, ModeFlags640::ANY, false, true, true, true},
    };
    // The order matches the columns of each Pair: nullopt stands for no known device state, then
    // user, admin and loader.
    const std::optional<DeviceType> states[] = {std::nullopt, DeviceTypeDod640::USER, DeviceTypeDod640::ADMIN,
                                                DeviceTypeDod640::LOADER};
    for (const Pair& pair : pairs) {
        // Device times ten plus mode tells the failing pair apart in the trace.
        SCOPED_TRACE(static_cast<int>(pair.device) * 10 + static_cast<int>(pair.mode));
        const bool expected[] = {pair.none, pair.user, pair.admin, pair.loader};
        // The unused side is NONE/NONE, which the first row shows allows no state, so any status
        // comes only from the pair under test.
        const auto readOnly = core::createStatusFunction640(dod640Types(), pair.device, pair.mode, DeviceFlags640::NONE,
                                                            ModeFlags640::NONE);
        const auto writeOnly = core::createStatusFunction640(dod640Types(), DeviceFlags640::NONE, ModeFlags640::NONE,
                                                             pair.device, pair.mode);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(readOnly(states[i]), expected[i] ? Status::READ : Status::NONE) << i;
            EXPECT_EQ(writeOnly(states[i]), expected[i] ? Status::WRITE : Status::NONE) << i;
        }
    }
}

TEST(AccessRule640Test, ReadAndWritePairsCombineAndOtherModelsGetNothing)
{
    // Read 1/3, write 1/1: the user reads, the admin also writes.
    const auto status = core::createStatusFunction640(dod640Types(), DeviceFlags640::MAIN, ModeFlags640::ANY,
                                                      DeviceFlags640::MAIN, ModeFlags640::ADMIN);
    EXPECT_EQ(status(DeviceTypeDod640::USER), Status::READ);
    // The admin matches both pairs, so READ and WRITE join into READ_WRITE; the loader matches
    // neither.
    EXPECT_EQ(status(DeviceTypeDod640::ADMIN), Status::READ_WRITE);
    EXPECT_EQ(status(DeviceTypeDod640::LOADER), Status::NONE);
    const auto any = core::createStatusFunction640(dod640Types(), DeviceFlags640::ANY, ModeFlags640::ANY, DeviceFlags640::ANY,
                                                   ModeFlags640::ANY);
    // Even ANY flags give NONE here, because the function only answers for the types it was built
    // with.
    EXPECT_EQ(any(core::DeviceTypeRed640A2::ADMIN), Status::NONE);
    EXPECT_EQ(any(core::DeviceTypeZoz1280::USER), Status::NONE);
}

} // namespace
