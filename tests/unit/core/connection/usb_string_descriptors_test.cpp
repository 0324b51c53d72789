// The sysfs provider of USB string descriptors, over a directory laid out as /sys/bus/usb/devices:
// the device is found by identifiers and serial number past hubs and look-alikes, and only the
// strings sysfs keeps can be read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/connection/usb_string_descriptors.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

using core::connection::SerialPortInfo;
using core::connection::SysfsUsbStringDescriptorProvider;

struct UsbDevice {
    std::string name;
    std::string vendor;
    std::string product;
    std::string deviceClass;
    std::string serial;
    std::string productText;
    std::string manufacturer;
    // String indexes of the device descriptor: manufacturer, product, serial number.
    std::uint8_t indexes[3];
};

// A device directory with the attributes the kernel writes (text attributes end with a newline).
void addDevice(const std::filesystem::path& root, const UsbDevice& device)
{
    const std::filesystem::path dir = root / device.name;
    std::filesystem::create_directories(dir);
    testing_support::writeFile((dir / "idVendor").string(), device.vendor + "\n");
    testing_support::writeFile((dir / "idProduct").string(), device.product + "\n");
    testing_support::writeFile((dir / "bDeviceClass").string(), device.deviceClass + "\n");
    testing_support::writeFile((dir / "serial").string(), device.serial + "\n");
    testing_support::writeFile((dir / "product").string(), device.productText + "\n");
    testing_support::writeFile((dir / "manufacturer").string(), device.manufacturer + "\n");
    // The device descriptor, then a configuration descriptor, as sysfs gives them.
    const std::vector<std::uint8_t> descriptors{
        18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xB4, 0x04, 0xF8, 0x00, 0, 1, device.indexes[0], device.indexes[1],
        device.indexes[2], 1, 9, 2, 32, 0, 1, 1, 0, 0x80, 50};
    testing_support::writeFileBytes((dir / "descriptors").string(), descriptors);
}

class SysfsUsbStringDescriptorTest : public ::testing::Test {
protected:
    SysfsUsbStringDescriptorTest()
    {
        const std::filesystem::path& root = directory.path();
        // A hub and a look-alike with another serial number come first in the walk.
        addDevice(root, {"1-0", "04b4", "00f8", "09", "CORE0001", "Hub", "Maker", {1, 2, 3}});
        addDevice(root, {"1-1", "04b4", "00f8", "00", "OTHER", "Plug-in", "Maker", {1, 2, 3}});
        addDevice(root, {"1-2", "04b4", "00f8", "00", "CORE0001", "Plug-in 2.1", "Maker", {4, 6, 3}});
        addDevice(root, {"2-1", "1d6b", "0002", "00", "CORE0001", "Other", "Other", {1, 2, 3}});
        std::filesystem::create_directories(root / "1-2:1.0"); // an interface: no identifiers
    }

    testing_support::TemporaryDirectory directory;
    SysfsUsbStringDescriptorProvider provider{directory.path()};
    const SerialPortInfo port{"/dev/ttyUSB0", "ttyUSB0", "CORE0001", 0x04B4, 0x00F8};
};

TEST_F(SysfsUsbStringDescriptorTest, TheMatchingDeviceAnswersTheStringsSysfsKeeps)
{
    struct Case {
        std::uint8_t index;
        std::string text; // empty: not readable here
    };
    const Case cases[] = {{3, "CORE0001"}, {6, "Plug-in 2.1"}, {4, "Maker"}, {5, ""}, {0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.index));
        const core::ValueResult<std::string> text = provider.read(port, c.index);
        if (!c.text.empty()) {
            ASSERT_TRUE(text.isOk()) << text.getMessage();
            EXPECT_EQ(text.value(), c.text);
        } else {
            EXPECT_EQ(core::connection::deviceCodeOf(text.toVoidResult()),
                      core::connection::ResultDeviceInfo::OPERATION_UNAVAILABLE);
        }
    }
}

TEST_F(SysfsUsbStringDescriptorTest, NoDeviceWithTheIdentifiersAndSerialNumberIsNotFound)
{
    for (const SerialPortInfo& other : {SerialPortInfo{"/dev/ttyUSB1", "ttyUSB1", "CORE0002", 0x04B4, 0x00F8},
                                        SerialPortInfo{"/dev/ttyS0", "ttyS0", "", 0, 0}}) {
        SCOPED_TRACE(other.portName);
        const core::ValueResult<std::string> text = provider.read(other, 3);
        EXPECT_EQ(text.getMessage(), "Device not found or serial number mismatch!");
    }
    const SysfsUsbStringDescriptorProvider nowhere(directory.path() / "missing");
    EXPECT_EQ(nowhere.read(port, 3).getMessage(), "Device not found or serial number mismatch!");
}

TEST(UsbStringIndexesTest, OnlyAWholeDeviceDescriptorNamesIndexes)
{
    const std::vector<std::uint8_t> device{18, 1, 0, 2, 0, 0, 0, 64, 0xB4, 0x04, 0xF8, 0, 0, 1, 1, 2, 3, 1};
    const auto indexes = core::connection::parseUsbStringIndexes(device);
    ASSERT_TRUE(indexes.has_value());
    EXPECT_EQ(indexes->manufacturer, 1);
    EXPECT_EQ(indexes->product, 2);
    EXPECT_EQ(indexes->serialNumber, 3);
    std::vector<std::uint8_t> wrongType = device;
    wrongType[1] = 2;
    for (const std::vector<std::uint8_t>& bytes :
         {std::vector<std::uint8_t>(device.begin(), device.end() - 1), wrongType, std::vector<std::uint8_t>{}}) {
        EXPECT_FALSE(core::connection::parseUsbStringIndexes(bytes).has_value());
    }
}

} // namespace
