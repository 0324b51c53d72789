// What the model sets offer of their link: the serial port record, the bit rate and the video stream,
// over a UART link on a pseudo-terminal and over a link of another kind.

#include <memory>

#include <gtest/gtest.h>

#include "core/connection/data_link_uart.h"
#include "core/connection/link_access.h"
#include "sim/in_memory_link.h"
#include "sim/pseudo_terminal.h"
#include "sim/simulated_core.h"
#include "support/baudrate_link.h"
#include "support/captured_log.h"

namespace {

using core::connection::DataLinkUart;
using core::connection::IDataLinkInterface;
using core::connection::SerialPortInfo;
using core::connection::getLinkCurrentStream;
using core::connection::getLinkPort;
using core::connection::getLinkStream;
using core::connection::getLinkUartBaudrate;

TEST(LinkAccessTest, PortAndStreamComeOnlyFromAUartLink)
{
    testing_support::CapturedLog log;
    const std::string missing = "Stream source not available!";
    for (const std::shared_ptr<IDataLinkInterface>& other :
         {std::shared_ptr<IDataLinkInterface>(), std::shared_ptr<IDataLinkInterface>(std::make_shared<sim::InMemoryLink>())}) {
        EXPECT_EQ(getLinkPort(other), std::nullopt);
        EXPECT_EQ(getLinkStream(other).getMessage(), missing);
        EXPECT_EQ(getLinkCurrentStream(other).getMessage(), missing);
        EXPECT_EQ(getLinkUartBaudrate(other), std::nullopt);
    }

    sim::PseudoTerminal pty;
    const SerialPortInfo port(pty.slavePath(), "ttyX", "S123", 0x0403, 0x6015);
    auto made = DataLinkUart::create(port, core::Baudrate::B_115200, {640, 480}, 60);
    ASSERT_TRUE(made.isOk()) << made.getMessage();
    const std::shared_ptr<IDataLinkInterface> uart = made.value();
    EXPECT_EQ(getLinkPort(uart), port);
    EXPECT_EQ(getLinkUartBaudrate(uart), core::Baudrate::B_115200);
    // No stream was made yet: none is live, and asking for one makes it.
    EXPECT_EQ(getLinkCurrentStream(uart).getMessage(), "No stream is present!");
    const auto stream = getLinkStream(uart);
    ASSERT_TRUE(stream.isOk());
    EXPECT_EQ(getLinkCurrentStream(uart).value(), stream.value());
}

// Any link that runs at a bit rate tells it, whatever class carries it.
TEST(LinkAccessTest, EverySerialLinkTellsItsBitRate)
{
    sim::SimulatedCore core;
    const auto serial = std::make_shared<testing_support::BaudrateLink>(core, core::Baudrate::B_921600);
    EXPECT_EQ(getLinkUartBaudrate(serial), core::Baudrate::B_921600);
}

} // namespace
