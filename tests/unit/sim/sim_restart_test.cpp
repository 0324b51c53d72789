// The simulated core's restart: acknowledged, silent for its down time on the injectable clock, then
// back in its new state and at its new line rate.

#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "sim/simulated_core.h"

namespace {

using core::connection::RUDEPacket;
using Bytes = std::vector<std::uint8_t>;

TEST(SimRestartTest, DropsOffTheLineAndComesBackAtItsNewSpeed)
{
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed(clock);
    sim::SimulatedCore core;
    core.memory().poke(0x10, Bytes{7, 7, 7, 7});
    core.addRestart({0x4, 0x1, core::milliseconds(2000), 115200,
                     [](sim::SimulatedCore& restarted) { restarted.memory().poke(0x10, Bytes{1, 2, 3, 4}); }});
    core.setLineRate(3000000);

    // Another word at the trigger register is an ordinary write.
    EXPECT_EQ(core.receive(RUDEPacket::createWriteRequest(1, 0x4, Bytes{2, 0, 0, 0}).getPacketData()).size(), 1u);
    EXPECT_EQ(core.restartCount(), 0u);
    const std::vector<sim::Reply> ack = core.receive(RUDEPacket::createWriteRequest(2, 0x4, Bytes{1, 0, 0, 0}).getPacketData());
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0].bytes, RUDEPacket::createOkResponse(2, 0x4, {}).getPacketData());
    EXPECT_EQ(core.restartCount(), 1u);
    EXPECT_EQ(core.lineRate(), 115200u);
    EXPECT_FALSE(core.hears(3000000));

    const Bytes read = RUDEPacket::createReadRequest(3, 0x10, 4).getPacketData();
    EXPECT_TRUE(core.receive(read).empty());
    clock.advance(core::milliseconds(2000));
    const std::vector<sim::Reply> answer = core.receive(read);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].bytes, RUDEPacket::createOkResponse(3, 0x10, Bytes{1, 2, 3, 4}).getPacketData());
}

} // namespace
