// The 1280-class property set as a whole: its access rule, memory maps, what creation registers,
// the overrides, and identifying, attaching and detaching a core.

#include <gtest/gtest.h>

#include "core/types/property_ids.h"
#include "zoz1280_fixture.h"

namespace {

using core::PropertiesZoz1280;
using core::PropertyIds;
using Status = core::PropertyAdapterBase::Status;
using Flags = PropertiesZoz1280::DeviceFlags;
using Modes = PropertiesZoz1280::ModeFlags;
using Range = core::connection::AddressRange;

// Tests the 1280-class property set on a simulated core supplied by the fixture, which also
// provides attach, setWord and word. Access statuses come from a status function built from read
// and write device and mode flags, evaluated per device type. Attaching reads the identifier at
// address 0 and the status word, then fixes the device type and widens the memory map; detaching
// narrows it back and clears the link, device type and frame size. Later tests cover minimum
// versions, USB descriptor adapters that follow the plugin type, and a refresh that rereads
// volatile or changed values and reports a lost core.
TEST(PropertiesZoz1280StatusRuleTest, FlagsDecidePerDeviceType)
{
    // An absent device type and another model's type must both yield NONE for every flag
    // combination.
    const std::optional<core::DeviceType> none;
    const core::DeviceType admin = PropertiesZoz1280::ADMIN_DEVICE_TYPE;
    const core::DeviceType user = PropertiesZoz1280::USER_DEVICE_TYPE;
    const core::DeviceType otherModel = core::DeviceTypeDod640::USER;
    struct Case {
        Flags readDevice;
        Modes readMode;
        Flags writeDevice;
        Modes writeMode;
        Status admin, user;
    };
    const auto M = Flags::MAIN_FIRMWARE;
    // Example from row two: read and write are both main firmware in admin mode only, so the admin
    // type gets READ_WRITE and the user type gets nothing.
    const Case cases[] = {
        {M, Modes::ADMIN_AND_USER, Flags::NONE, Modes::NONE, Status::READ, Status::READ},
        {M, Modes::ADMIN, M, Modes::ADMIN, Status::READ_WRITE, Status::NONE},
        {M, Modes::USER, Flags::NONE, Modes::NONE, Status::NONE, Status::READ},
        {M, Modes::ADMIN_AND_USER, M, Modes::ADMIN, Status::READ_WRITE, Status::READ},
        {Flags::NONE, Modes::NONE, M, Modes::USER, Status::NONE, Status::WRITE},
        // Only bit 0 of the device flags counts.
        {static_cast<Flags>(2), Modes::ADMIN_AND_USER, static_cast<Flags>(3), Modes::ADMIN_AND_USER, Status::WRITE,
         Status::WRITE},
    };
    for (const Case& c : cases) {
        const auto status = PropertiesZoz1280::createStatusFunction(c.readDevice, c.readMode, c.writeDevice, c.writeMode);
        EXPECT_EQ(status(admin), c.admin);
        EXPECT_EQ(status(user), c.user);
        EXPECT_EQ(status(none), Status::NONE);
        EXPECT_EQ(status(otherModel), Status::NONE);
    }
}

TEST(MemorySpaceZoz1280Test, ControlWordsBeforeIdentificationWholeSpaceAfter)
{
    // Before identification the map holds three four-byte words at 0x0, 0x4 and 0x8, each with 128
    // bytes per packet.
    const core::MemorySpaceZoz1280 none(std::nullopt);
    ASSERT_EQ(none.descriptors().size(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(none.descriptors()[i].range(), (Range{4 * i, 4 * i + 3}));
        EXPECT_EQ(none.descriptors()[i].maxBytesPerPacket, 128u);
    }
    EXPECT_TRUE(none.findDescriptor({0x8, 0xB}).isOk());
    // Address 0xC lies just past the third word, so it is refused as an invalid address.
    EXPECT_EQ(none.findDescriptor({0xC, 0xC}).getMessage(), "Invalid address!");
    EXPECT_FALSE(none.findDescriptor({0x2, 0x5}).isOk()); // straddles two words

    for (const core::DeviceType type : {PropertiesZoz1280::ADMIN_DEVICE_TYPE, PropertiesZoz1280::USER_DEVICE_TYPE}) {
        const core::MemorySpaceZoz1280 main(type);
        ASSERT_EQ(main.descriptors().size(), 2u);
        // After identification two descriptors split at 0xB08 and cover the rest of the 32-bit
        // space. A range from 0xB04 to 0xB0B crosses the split and is refused.
        EXPECT_EQ(main.findDescriptor({0xB00, 0xB07}).value().range(), (Range{0x0, 0xB07}));
        EXPECT_EQ(main.findDescriptor({0xB08, 0xB08}).value().range(), (Range{0xB08, 0xFFFFFFFF}));
        EXPECT_TRUE(main.findDescriptor({0xFFFFFFFF, 0xFFFFFFFF}).isOk());
        EXPECT_FALSE(main.findDescriptor({0xB04, 0xB0B}).isOk());
    }
}

class PropertiesZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    // DIRECT mode with both optional arguments null, as in the other tests of this set.
    std::shared_ptr<PropertiesZoz1280> set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);

    std::vector<core::connection::GenericMemoryDescriptor> memoryDescriptors()
    {
        return set->getMemoryDescriptors(set->createTransaction());
    }
};

TEST_F(PropertiesZoz1280Test, CreationRegistersTheSetsOwnRegistersAndVolatileIds)
{
    // These ids must be volatile straight after creation, before any core is attached.
    const std::set<core::PropertyId> volatileIds{
        PropertyIds::STATUS,
        PropertyIds::FPGA_BOARD_TEMPERATURE,
        PropertyIds::SHUTTER_TEMPERATURE,
        PropertyIds::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT,
        PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT,
        PropertyIds::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT,
        PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS,
        PropertyIds::SHUTTER_COUNTER,
        PropertyIds::TIME_FROM_LAST_NUC_OFFSET_UPDATE,
        PropertyIds::GROUP_DIRTY_FLAGS,
    };
    // The preset builders add the preset indexes of their own.
    for (const core::PropertyId id : volatileIds) {
        EXPECT_TRUE(set->getVolatilePropertyIds().contains(id)) << id.getName();
    }
    const auto transaction = set->createTransaction();
    // Value types are registered at creation, so they can be queried while nothing is available
    // yet.
    EXPECT_EQ(transaction.getValueType(PropertyIds::UART_BAUDRATE_CURRENT), typeid(core::Baudrate::Item));
    EXPECT_EQ(transaction.getValueType(PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT), typeid(bool));
    EXPECT_EQ(transaction.getValueType(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT), typeid(unsigned int));
    // Nothing is available before a core is identified.
    EXPECT_FALSE(transaction.isPropertyAvailable(PropertyIds::UART_BAUDRATE_CURRENT));
}

TEST_F(PropertiesZoz1280Test, MinimumVersionsAndUpdateTriggers)
{
    const auto& versions = set->getMinimumVersions();
    // The table has exactly 11 rows. Identifiers without a row, such as GAMMA_CORRECTION_IN_FLASH,
    // carry no minimum.
    EXPECT_EQ(versions.size(), 11u);
    EXPECT_EQ(versions.at(PropertyIds::GAMMA_CORRECTION_CURRENT), core::Version(0, 1, 0));
    EXPECT_EQ(versions.at(PropertyIds::GROUP_SAVE_TRIGGER), core::Version(0, 2, 0));
    EXPECT_FALSE(versions.contains(PropertyIds::GAMMA_CORRECTION_IN_FLASH));
    // Each call returns the same table object, and the update trigger table is the model's own
    // shared one.
    EXPECT_EQ(&set->getMinimumVersions(), &versions);
    EXPECT_EQ(&PropertiesZoz1280::updateTriggerTable(), &core::updateTriggerTableZoz1280());
}

// Each row counts, also for identifiers the catalogue does not mark as versioned on other models.
TEST_F(PropertiesZoz1280Test, EveryRowOfTheMinimumVersionTableIsServed)
{
    // The admin bit in the status word makes the core identify as the admin type.
    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, sim::ADMIN_BIT_ZOZ1280);
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "firmware 0.1.9" : "firmware 0.2.3");
        // The main firmware version word is at 0x100; 0.1.9 is the older firmware of the two.
        setWord(0x100, older ? sim::versionWord(0, 1, 9) : sim::ZOZ1280_MAIN_RELEASE);
        ASSERT_TRUE(attach(*set).isOk());
        const auto transaction = set->createTransaction();
        // The firmware version must be read before support is judged against it.
        transaction.forceReadProperty(PropertyIds::MAIN_FIRMWARE_VERSION);
        for (const auto& [id, version] : set->getMinimumVersions()) {
            EXPECT_EQ(transaction.getMinimumVersion(id), version) << id.getName();
            // With 0.2.3 every row is supported. With 0.1.9 only rows below 0.2.0 are:
            // GAMMA_CORRECTION_CURRENT at 0.1.0 stays supported, while GROUP_SAVE_TRIGGER at 0.2.0
            // does not.
            EXPECT_EQ(transaction.isPropertySupported(id), !older || version < core::Version(0, 2, 0)) << id.getName();
        }
        EXPECT_EQ(transaction.getMinimumVersion(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT), core::Version(0, 2, 0));
        // Without a row no version applies.
        EXPECT_EQ(transaction.getMinimumVersion(PropertyIds::SHUTTER_COUNTER), std::nullopt);
        EXPECT_TRUE(transaction.isPropertySupported(PropertyIds::SHUTTER_COUNTER));
    }
}

TEST_F(PropertiesZoz1280Test, IdentificationDecidesTheDeviceType)
{
    struct Case {
        std::vector<std::uint8_t> identifier;
        std::uint32_t status;
        const char* message; // empty: identified
        const char* detail;
        bool admin;
    };
    // Identifier bytes the set accepts at address 0; the last two cases change one byte each and
    // are refused.
    const std::vector<std::uint8_t> zoz{0x50, 0x06, 0x58, 0x06};
    // Bit 31 selects the admin type. Bit 0 or bit 1 makes the core not ready, with the detail
    // differing between them as listed, and bit 31 does not override either.
    const Case cases[] = {
        {zoz, 0x00000000, "", "", false},
        {zoz, 0x80000000, "", "", true},
        {zoz, 0x18000010, "", "", false}, // change and NUC bits do not matter
        {zoz, 0x00000001, "Device not ready!", "isReady: N", false},
        {zoz, 0x00000002, "Device not ready!", "isReady: Y", false},
        {zoz, 0x80000003, "Device not ready!", "isReady: N", false},
        {{0x50, 0x06, 0x4C, 0x06}, 0, "Invalid device!", "Unexpected ZOZ1280 device identifier", false},
        {{0x50, 0x06, 0x58, 0x07}, 0, "Invalid device!", "Unexpected ZOZ1280 device identifier", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        core.memory().poke(0x0, c.identifier);
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, c.status);
        const core::VoidResult result = attach(*set);
        const auto transaction = set->createTransaction();
        // An empty message marks a case that must identify.
        if (*c.message == '\0') {
            ASSERT_TRUE(result.isOk()) << result.getMessage();
            const core::DeviceType expected =
                c.admin ? PropertiesZoz1280::ADMIN_DEVICE_TYPE : PropertiesZoz1280::USER_DEVICE_TYPE;
            EXPECT_EQ(set->getDeviceType(transaction), expected);
            // On success the set keeps the fixture's link and caches the 1280 by 1024 frame size.
            EXPECT_EQ(set->dataLink, link);
            EXPECT_EQ(set->getCachedFrameSize(), (core::Size{1280, 1024}));
        } else {
            // On failure the set returns exactly this error and stays detached: no type, no link
            // and a zero frame size.
            EXPECT_EQ(result, core::VoidResult::createError(c.message, c.detail));
            EXPECT_EQ(set->getDeviceType(transaction), std::nullopt);
            EXPECT_EQ(set->dataLink, nullptr);
            EXPECT_EQ(set->getCachedFrameSize(), (core::Size{0, 0}));
        }
    }
}

TEST_F(PropertiesZoz1280Test, AttachWidensTheMemoryMapAndDetachNarrowsIt)
{
    // The same three words, and after attaching the same two halves, that MemorySpaceZoz1280
    // reports, as seen through a transaction.
    const std::vector<core::connection::GenericMemoryDescriptor> none{
        {{0x0, 0x3}, 0, 1, 128}, {{0x4, 0x7}, 0, 1, 128}, {{0x8, 0xB}, 0, 1, 128}};
    const std::vector<core::connection::GenericMemoryDescriptor> main{{{0x0, 0xB07}, 0, 1, 128},
                                                                      {{0xB08, 0xFFFFFFFF}, 0, 1, 128}};
    EXPECT_EQ(memoryDescriptors(), none);
    // Before identification the core's registers beyond the status word cannot be reached.
    EXPECT_EQ(set->getRudeDeviceInterface()->getMemorySpace().descriptors().size(), 3u);

    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, sim::ADMIN_BIT_ZOZ1280);
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(memoryDescriptors(), main);
    // The device interface's own memory space follows the set, widening to two descriptors on
    // attach.
    EXPECT_EQ(set->getRudeDeviceInterface()->getMemorySpace().descriptors().size(), 2u);
    EXPECT_TRUE(set->createTransaction().isPropertyWritable(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT));

    // Detaching inside the state transaction of an exclusive one, as a baud-rate change does.
    {
        // The baud-rate style detach: the returned state transaction must be the one belonging to
        // the exclusive transaction.
        const auto exclusive = set->createConnectionExclusiveTransaction(false);
        const auto state = set->disconnectInTransaction(exclusive);
        EXPECT_EQ(state, set->getConnectionStateTransaction(exclusive));
    }
    EXPECT_EQ(memoryDescriptors(), none);
    EXPECT_EQ(set->getDeviceType(set->createTransaction()), std::nullopt);
    EXPECT_EQ(set->dataLink, nullptr);
    EXPECT_EQ(set->getCachedFrameSize(), (core::Size{0, 0}));
    EXPECT_FALSE(set->createTransaction().isPropertyAvailable(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT));

    ASSERT_TRUE(attach(*set).isOk());
    // Detaching through a new transaction narrows the device interface's map back to three words
    // as well.
    set->disconnectInNewTransaction();
    EXPECT_EQ(set->getDeviceType(set->createTransaction()), std::nullopt);
    EXPECT_EQ(set->getRudeDeviceInterface()->getMemorySpace().descriptors().size(), 3u);
}

TEST_F(PropertiesZoz1280Test, UsbDescriptorPropertiesFollowTheLinkAndThePluginType)
{
    const core::PropertyId usbIds[] = {PropertyIds::USB_PLUGIN_FIRMWARE_VERSION, PropertyIds::USB_PLUGIN_SERIAL_NUMBER};
    // Checks whether an adapter is registered, which is distinct from whether it is available or
    // readable.
    const auto exists = [&](core::PropertyId id) { return set->getAdapters().contains(id); };
    // PLUGIN_TYPE is made a connection refresh id. Before any attach, neither USB adapter exists.
    set->setConnectionRefreshIds({PropertyIds::PLUGIN_TYPE}, set->createTransaction());
    for (const core::PropertyId id : usbIds) {
        EXPECT_FALSE(exists(id)) << id.getName();
    }
    struct Case {
        std::uint32_t status;
        core::Plugin::Item plugin;
        bool readable;
    };
    const Case cases[] = {{0, core::Plugin::USB, true},
                          {sim::ADMIN_BIT_ZOZ1280, core::Plugin::USB, true},
                          {0, core::Plugin::HDMI, false},
                          {sim::ADMIN_BIT_ZOZ1280, core::Plugin::GIGE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plugin));
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, c.status);
        // The plugin register at 0x104 is set to the device encoding of the plugin, taken from the
        // model's name table.
        setWord(0x104, core::deviceValueOf(core::PluginZoz1280::nameTable, c.plugin).value());
        ASSERT_TRUE(attach(*set).isOk());
        const auto transaction = set->createTransaction();
        // The plugin type must be read before USB readability is judged against it.
        transaction.forceReadProperty(PropertyIds::PLUGIN_TYPE);
        for (const core::PropertyId id : usbIds) {
            ASSERT_TRUE(exists(id)) << id.getName();
            // The adapters exist for every plugin, but are readable only with USB, for either
            // device type, and are never writable.
            EXPECT_EQ(transaction.isPropertyReadable(id), c.readable) << id.getName();
            EXPECT_FALSE(transaction.isPropertyWritable(id)) << id.getName();
        }
    }

    // Detaching removes the USB adapters again.
    set->disconnectInNewTransaction();
    for (const core::PropertyId id : usbIds) {
        EXPECT_FALSE(exists(id)) << id.getName();
    }
    // A core that fails identification gets none either.
    core.memory().poke(0x0, std::vector<std::uint8_t>{0x50, 0x06, 0x4C, 0x06});
    // Identification fails on the changed identifier byte, so no USB adapters are added.
    EXPECT_FALSE(attach(*set).isOk());
    for (const core::PropertyId id : usbIds) {
        EXPECT_FALSE(exists(id)) << id.getName();
    }
}

TEST_F(PropertiesZoz1280Test, FailedReadDuringIdentificationIsReturnedAndLeavesTheSetDetached)
{
    // Every READ answers WRONG_ADDRESS, so the identification read itself fails.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS).only(Command::READ));
    const core::VoidResult result = attach(*set);
    EXPECT_FALSE(result.isOk());
    // The returned error carries the link's specific information, and the set stays detached.
    EXPECT_NE(result.getSpecificInfo(), nullptr);
    EXPECT_EQ(set->dataLink, nullptr);
    EXPECT_EQ(set->getDeviceType(set->createTransaction()), std::nullopt);
}

TEST_F(PropertiesZoz1280Test, RefreshRereadsVolatileAndChangedValuesAndReportsALostCore)
{
    // Three plain registers: one volatile, one tied to the shutter-counter change bit, one neither.
    auto probe = testing_support::Zoz1280Probe::create();
    // Each probe adapter is a four-byte register readable by main firmware in both modes and has
    // no write access.
    const auto M = Flags::MAIN_FIRMWARE;
    const auto B = Modes::ADMIN_AND_USER;
    const core::PropertyId volatileId = PropertyIds::FPGA_BOARD_TEMPERATURE;
    const core::PropertyId changedId = PropertyIds::SHUTTER_COUNTER;
    const core::PropertyId plainId = PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT;
    probe->addUnsignedDeviceValueSimpleAdapter(volatileId, {0x100, 0x103}, ~0u, M, B, Flags::NONE, Modes::NONE, 0, ~0u);
    probe->addUnsignedDeviceValueSimpleAdapter(changedId, {0x104, 0x107}, ~0u, M, B, Flags::NONE, Modes::NONE, 0, ~0u);
    probe->addUnsignedDeviceValueSimpleAdapter(plainId, {0x108, 0x10B}, ~0u, M, B, Flags::NONE, Modes::NONE, 0, ~0u);
    // Only the first register is marked volatile on the probe.
    probe->volatilePropertyIds.insert(volatileId);
    ASSERT_TRUE(attach(*probe).isOk());
    int lost = 0;
    // Counts connectionLost emissions so each lost report can be checked.
    probe->connectionLost.connect([&] { ++lost; });

    const std::set<core::PropertyId> ids{volatileId, changedId, plainId};
    // Sets the status word and all three registers, records the status through a read, then
    // refreshes. An empty result means the refresh dropped the transaction.
    auto refresh = [&](std::uint32_t status, std::uint32_t value) {
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
        for (const std::uint32_t address : {0x100u, 0x104u, 0x108u}) {
            setWord(address, value);
        }
        {
            // Any read that covers the status word records it for the refresh.
            const auto transaction = probe->createTransaction();
            (void)transaction.readDataSimple<std::uint32_t>(sim::STATUS_WORD_ADDRESS_ZOZ1280, 1).get();
        }
        // Optional because readPropertiesIfNeeded may reset it when the core is judged lost.
        std::optional<core::Properties::PropertiesTransaction> transaction = probe->createTransaction();
        probe->readPropertiesIfNeeded(ids, transaction);
        std::vector<unsigned> values;
        if (transaction) {
            for (const core::PropertyId id : ids) {
                const auto held = transaction->getValue<unsigned int>(id);
                // A missing or failed value counts as 0.
                values.push_back(held && held->isOk() ? held->value() : 0u);
            }
        }
        return values;
    };

    // Nothing is held yet, so all three registers are read.
    EXPECT_EQ(refresh(0, 1), (std::vector<unsigned>{1, 1, 1})); // ids in set order: FPGA, SHUTTER, SMART
    // Only the volatile register is reread; the others keep 1.
    EXPECT_EQ(refresh(0, 2), (std::vector<unsigned>{2, 1, 1}));
    // Bit 27 marks the shutter counter as changed, so it is reread as 3, while the plain register
    // keeps 1.
    EXPECT_EQ(refresh(1u << 27, 3), (std::vector<unsigned>{3, 3, 1}));
    EXPECT_EQ(refresh(1u << 28, 4), (std::vector<unsigned>{4, 3, 1})); // bit 28 names other properties
    EXPECT_EQ(lost, 0);

    // The not-ready bit 1, or a word of the other device type, means the core is lost.
    for (const std::uint32_t status : {0x2u, sim::ADMIN_BIT_ZOZ1280}) {
        // The probe was attached as the user type, so both the not-ready bit and the admin bit
        // drop the transaction.
        EXPECT_TRUE(refresh(status, 5).empty());
        EXPECT_TRUE(probe->connectionLostReported.isReported());
    }
    // One emission for each of the two lost statuses.
    EXPECT_EQ(lost, 2);
    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, 0);
    // Attaching again with a plain status clears the lost report.
    ASSERT_TRUE(attach(*probe).isOk());
    EXPECT_FALSE(probe->connectionLostReported.isReported());
}

} // namespace
