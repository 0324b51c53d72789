// The port list's order and the look-up of one port, on lists the tests supply and on a real
// pseudo-terminal that Qt does not list.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "sim/pseudo_terminal.h"

namespace {

using core::connection::SerialPortInfo;

// Builds a port whose system location is "/dev/" plus the name, with an empty third field. Vendor
// and product default to 0, which no bridge uses.
SerialPortInfo port(const std::string& name, std::uint16_t vendor = 0, std::uint16_t product = 0)
{
    return SerialPortInfo("/dev/" + name, name, "", vendor, product);
}

// Reduces a list to its port names so a whole order compares in one EXPECT_EQ.
std::vector<std::string> namesOf(const std::vector<SerialPortInfo>& ports)
{
    std::vector<std::string> names;
    for (const SerialPortInfo& p : ports) {
        names.push_back(p.portName);
    }
    return names;
}

// sortSerialPorts puts every known bridge first and orders each group by name in descending byte
// order. This gives "COM9", "COM3", "COM10", "COM1", since '9' > '3' > '1' and the prefix "COM1"
// counts as smaller than "COM10".
TEST(SerialPortListTest, KnownBridgesComeFirstThenNamesDescendByByte)
{
    const struct {
        const char* name;
        std::vector<SerialPortInfo> ports;
        std::vector<std::string> expected;
    } cases[] = {
        {"bridges before other ports",
         {port("COM3", 0x0403, 0x6015), port("COM7"), port("COM12", 0x04B4, 0x00F9)},
         {"COM3", "COM12", "COM7"}},
        {"by characters, not by number; a prefix is smaller",
         {port("COM10"), port("COM3"), port("COM1"), port("COM9")},
         {"COM9", "COM3", "COM10", "COM1"}},
        // 0xC3 is above 'z' only when bytes compare unsigned.
        {"bytes compare unsigned", {port("Az"), port("A\xC3\xA9")}, {"A\xC3\xA9", "Az"}},
        {"a bridge vendor with a foreign product is no bridge",
         {port("ttyUSB0", 0x04B4, 0x6001), port("ttyUSB1", 0x0403, 0x00F8), port("ttyACM0")},
         {"ttyUSB1", "ttyUSB0", "ttyACM0"}},
        {"nothing to list", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<SerialPortInfo> ports = c.ports;
        core::connection::sortSerialPorts(ports);
        EXPECT_EQ(namesOf(ports), c.expected) << c.name;
    }
}

// A bridge is any pairing of vendor 0x04B4 or 0x0403 with product 0x00F8, 0x00F9 or 0x6015, six in
// all. 0x6001 under either vendor, a third vendor with a bridge product, and the zero ids are not
// bridges.
TEST(SerialPortListTest, KnownBridgesAreEachVendorWithEachProduct)
{
    for (const std::uint16_t vendor : {std::uint16_t{0x04B4}, std::uint16_t{0x0403}}) {
        for (const std::uint16_t product : {std::uint16_t{0x00F8}, std::uint16_t{0x00F9}, std::uint16_t{0x6015}}) {
            EXPECT_TRUE(core::connection::isKnownBridge(port("x", vendor, product))) << vendor << " " << product;
        }
        EXPECT_FALSE(core::connection::isKnownBridge(port("x", vendor, 0x6001))) << vendor;
    }
    EXPECT_FALSE(core::connection::isKnownBridge(port("x", 0x1A86, 0x6015)));
    EXPECT_FALSE(core::connection::isKnownBridge(port("x")));
}

// findSerialPort matches a listed port by port name or by system location. An absolute path to a
// device that exists but is not listed comes back with that path as both location and name and
// zero ids. Anything else gives a default SerialPortInfo; "dev/ttyUSB0" has no leading slash, so
// it is compared as a name and matches nothing.
TEST(SerialPortListTest, LookUpByNameOrPath)
{
    const sim::PseudoTerminal pty;
    const SerialPortInfo usb("/dev/ttyUSB0", "ttyUSB0", "A1B2", 0x0403, 0x6015);
    const std::vector<SerialPortInfo> listed = {port("ttyS0"), usb};

    const struct {
        const char* name;
        std::string asked;
        SerialPortInfo expected;
    } cases[] = {
        {"port name", "ttyUSB0", usb},
        {"system location of a listed port", "/dev/ttyUSB0", usb},
        {"unlisted terminal by its path", pty.slavePath(), SerialPortInfo(pty.slavePath(), pty.slavePath(), "", 0, 0)},
        {"unknown name", "COM3", SerialPortInfo()},
        {"path to nothing", "/dev/zirude-no-such-port", SerialPortInfo()},
        {"a relative path is a name", "dev/ttyUSB0", SerialPortInfo()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::connection::findSerialPort(c.asked, listed), c.expected) << c.name;
    }

    // Through Qt's own enumeration: a pseudo-terminal is not listed but is found by its path.
    EXPECT_EQ(core::connection::getSerialPortInfo(pty.slavePath()).systemLocation, pty.slavePath());
    // A name that is neither listed nor an existing path gives the default value.
    EXPECT_EQ(core::connection::getSerialPortInfo("zirude-no-such-port"), SerialPortInfo());
    // The pseudo-terminal must be absent from listSerialPorts, which shows the look-up above
    // reached it through the path and not through the list.
    for (const SerialPortInfo& listedPort : core::connection::listSerialPorts()) {
        EXPECT_NE(listedPort.systemLocation, pty.slavePath());
    }
}

} // namespace
