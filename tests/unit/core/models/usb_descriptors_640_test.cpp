// The USB plug-in's string descriptors as properties of the 640-class cores: made for each attached
// link and gone without one, readable only with the USB plug-in (in the loader too), never writable,
// and read through the provider from the port of a serial link only.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/usb_descriptors_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/dod640_sim_fixture.h"
#include "support/testable_red640a2.h"

namespace {

using core::PropertiesDod640;
using core::PropertyId;
using Ids = core::PropertyIds;
using sim::Firmware640;

// The two descriptor properties that each test checks together.
const PropertyId USB_IDS[] = {Ids::USB_PLUGIN_FIRMWARE_VERSION, Ids::USB_PLUGIN_SERIAL_NUMBER};

// Answers every index; reaching it at all would be a fault here, since these links are no serial ports.
class CountingProvider : public core::connection::IUsbStringDescriptorProvider {
public:
    // Counts every call and answers the same text for any index; the count is mutable because read
    // is const.
    core::ValueResult<std::string> read(const core::connection::SerialPortInfo&, std::uint8_t) const override
    {
        ++reads;
        return std::string("text");
    }
    mutable int reads = 0;
};

// Fixture over the shared Dod640 simulation: properties, core, link and attach come from its base.
// The constructor makes PLUGIN_TYPE a connection-refresh property and installs the counting
// provider before anything is attached.
class UsbDescriptorsDod640Test : public testing_support::Dod640SimFixture {
protected:
    UsbDescriptorsDod640Test()
    {
        properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
        properties->setUsbStringDescriptorProvider(provider);
    }

    // Asks the adapter map, so it tells whether the property exists at all, not whether it can be
    // read.
    bool exists(PropertyId id) { return properties->getAdapters().contains(id); }

    std::shared_ptr<CountingProvider> provider = std::make_shared<CountingProvider>();
};

// There are no adapters before the first attach. Each attach builds new ones, seen as a different
// adapter pointer after the second attach. A disconnect removes them, and an attach whose
// identification fails creates none.
TEST_F(UsbDescriptorsDod640Test, MadeForEachAttachedCoreAndGoneWithoutOne)
{
    for (const PropertyId id : USB_IDS) {
        EXPECT_FALSE(exists(id)) << id.getName();
    }
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    const auto first = properties->getAdapters().at(Ids::USB_PLUGIN_SERIAL_NUMBER);
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    EXPECT_NE(properties->getAdapters().at(Ids::USB_PLUGIN_SERIAL_NUMBER), first);

    properties->disconnectInNewTransaction();
    for (const PropertyId id : USB_IDS) {
        EXPECT_FALSE(exists(id)) << id.getName();
    }
    // A core that fails identification gets none either.
    sim::becomeDod640(core, Firmware640::USER, 0, {0x50, 0x06, 0x4C, 0x05});
    const auto state = properties->createConnectionStateTransaction();
    // The core made above with extra arguments fails setDeviceInterface, and the descriptors stay
    // absent.
    EXPECT_FALSE(properties->setDeviceInterface(state, link, {}).isOk());
    EXPECT_FALSE(exists(Ids::USB_PLUGIN_SERIAL_NUMBER));
}

// Readability follows the plug-in register alone. The USB plug-in makes both properties readable
// in USER and LOADER firmware, while HDMI under ADMIN and GIGE under USER do not, and no case
// makes them writable.
TEST_F(UsbDescriptorsDod640Test, ReadableOnlyWithTheUsbPluginInAnyFirmware)
{
    struct Case {
        Firmware640 firmware;
        core::Plugin::Item plugin;
        bool readable;
    };
    const Case cases[] = {{Firmware640::USER, core::Plugin::USB, true},
                          {Firmware640::LOADER, core::Plugin::USB, true},
                          {Firmware640::ADMIN, core::Plugin::HDMI, false},
                          {Firmware640::USER, core::Plugin::GIGE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plugin));
        ASSERT_TRUE(attach(c.firmware).isOk());
        // Writes the plug-in's raw device value, looked up in its name table, after attach, so
        // forceReadProperty below is what brings the new type into the transaction.
        sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS,
                         core::deviceValueOf(core::Plugin::nameTable, c.plugin).value());
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        for (const PropertyId id : USB_IDS) {
            EXPECT_EQ(transaction.isPropertyReadable(id), c.readable) << id.getName();
            EXPECT_FALSE(transaction.isPropertyWritable(id)) << id.getName();
        }
    }
}

// Reading the serial number over the in-memory link stores an error result as its value, with the
// non-UART message, and the provider is never asked.
TEST_F(UsbDescriptorsDod640Test, ALinkThatIsNoSerialPortHasNoUsbDevice)
{
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    const auto transaction = properties->createTransaction();
    transaction.forceReadProperty(Ids::PLUGIN_TYPE);
    transaction.forceReadProperty(Ids::USB_PLUGIN_SERIAL_NUMBER);
    const auto value = transaction.getValue<std::string>(Ids::USB_PLUGIN_SERIAL_NUMBER);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->getMessage(), "Datalink is not a UART, cannot get serial number.");
    EXPECT_EQ(provider->reads, 0);
}

// The same rules hold for the Red640A2: with USB already in its plug-in register at attach, both
// descriptors are readable and not writable, and a disconnect drops their adapters.
TEST(UsbDescriptorsRed640A2Test, TheSecondCoresAttachMakesThemAndItsDetachDropsThem)
{
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    sim::becomeRed640A2(core, Firmware640::USER);
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, core::deviceValueOf(core::Plugin::nameTable, core::Plugin::USB).value());
    const auto properties = testing_support::TestableRed640A2::create();
    properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
    properties->setUsbStringDescriptorProvider(std::make_shared<CountingProvider>());

    ASSERT_TRUE(properties->setDeviceInterface(properties->createConnectionStateTransaction(),
                                               sim::InMemoryLink::to(core), {})
                    .isOk());
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        for (const PropertyId id : USB_IDS) {
            EXPECT_TRUE(transaction.isPropertyReadable(id)) << id.getName();
            EXPECT_FALSE(transaction.isPropertyWritable(id)) << id.getName();
        }
    }
    properties->disconnectInNewTransaction();
    for (const PropertyId id : USB_IDS) {
        EXPECT_FALSE(properties->getAdapters().contains(id)) << id.getName();
    }
}

} // namespace
