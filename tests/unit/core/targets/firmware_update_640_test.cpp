// The 640-class update through the loader against the simulated Dod640, whose reset triggers switch
// between main firmware and loader: the whole update, the read-back check that stops in the loader,
// the extra restart of newer loaders, and the camera-in-use test; and the Red640A2's update with its
// own step texts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/base/time_source.h"
#include "core/connection/result_device_info.h"
#include "core/targets/firmware_update_640.h"
#include "core/types/device_types.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/in_memory_link.h"
#include "sim/update_scripts.h"
#include "support/captured_log.h"
#include "support/forwarding_link.h"

namespace {

using core::ResetTrigger;
using core::VoidResult;
using sim::Firmware640;

// Register address of the loader version in the simulated core, written with versionWord.
constexpr std::uint32_t LOADER_VERSION_ADDRESS = 0x170;
// Flash addresses of the two default parts, 600 bytes at PART_A and 256 at PART_B.
constexpr std::uint32_t PART_A = 0xD0100000;
constexpr std::uint32_t PART_B = 0x003F0000;

// Deterministic bytes seed + 7·i truncated to 8 bits; for example, seed 1 gives 1, 8, 15, and i =
// 37 gives 260 mod 256 = 4.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

// Major goes in the top byte, minor in the next, and patch in the low 16 bits, so versionWord(2,
// 1, 7) = 0x02010007. The tests treat 2.1.7 as the older loader and 2.1.8 and 3.0.0 as newer.
std::uint32_t versionWord(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major << 24 | minor << 16 | patch;
}

// A serial link with video in front of the in-memory link: its stream stands for the host's video
// device, which another program may hold.
class SerialLinkWithVideo : public testing_support::ForwardingLink<core::IDataLinkWithBaudrateAndStreamSource> {
public:
    // Counts opens and closes and fails open with openFailure when it is set; isRunning reports
    // running.
    class Stream : public core::IStream {
    public:
        core::VoidResult open(core::ImageData::Type) override
        {
            ++opens;
            return openFailure.value_or(VoidResult::createOk());
        }
        core::VoidResult close() override
        {
            ++closes;
            return VoidResult::createOk();
        }
        bool isRunning() override { return running; }
        core::VoidResult getFrame(core::ImageData&) override { return VoidResult::createOk(); }
        core::Size getSize() override { return {640, 480}; }

        std::optional<VoidResult> openFailure;
        bool running = false;
        int opens = 0;
        int closes = 0;
    };

    explicit SerialLinkWithVideo(std::shared_ptr<sim::InMemoryLink> inner) : ForwardingLink(std::move(inner)) {}

    // A fixed 921600 rate, which the update hands back to restart as the rate to restore.
    core::ValueResult<core::Baudrate::Item> getBaudrate() override { return core::Baudrate::B_921600; }
    core::VoidResult setBaudrate(core::Baudrate::Item) override { return VoidResult::createOk(); }
    // Both getters hand out the same stream, so the test can script its failures and read its
    // counters.
    core::ValueResult<std::shared_ptr<core::IStream>> getStream() override { return std::shared_ptr<core::IStream>(stream); }
    core::ValueResult<std::shared_ptr<core::IStream>> getCurrentStream() override
    {
        return std::shared_ptr<core::IStream>(stream);
    }

    std::shared_ptr<Stream> stream = std::make_shared<Stream>();
};

class FirmwareUpdate640Test : public ::testing::Test {
protected:
    // The camera starts as a Dod640 in main firmware with loader 2.1.7. Notifier events are
    // recorded as task names, as "name /steps" for stepped tasks, and as "text ..." for text
    // changes. The default package targets every plug-in and carries two parts.
    FirmwareUpdate640Test()
    {
        sim::becomeDod640(camera, Firmware640::USER);
        sim::setRegister(camera, LOADER_VERSION_ADDRESS, versionWord(2, 1, 7));
        camera.setScript(script);
        notifier->taskStarted.connect([this](const std::string& name, bool) { events.push_back(name); });
        notifier->taskStartedWithSteps.connect(
            [this](const std::string& name, int steps, bool) { events.push_back(name + " /" + std::to_string(steps)); });
        notifier->textChanged.connect([this](const std::string& text) { events.push_back("text " + text); });
        package.config = boost::json::object{{"plugin", "ALL"}};
        package.updates = {{"", "a.bin", PART_A, pattern(600, 1)}, {"", "b.bin", PART_B, pattern(256, 9)}};
    }

    void attach(std::shared_ptr<core::connection::IDataLinkInterface> attached)
    {
        // The link is stored so restart can attach the same one again.
        link = std::move(attached);
        const auto state = set->createConnectionStateTransaction();
        ASSERT_TRUE(set->setDeviceInterface(state, link, {}).isOk());
    }

    // Fires the reset and attaches the same link again, as a reconnect does after the core restarted.
    VoidResult restart(ResetTrigger::Item item, const std::string& text, std::optional<core::Baudrate::Item> baudrate,
                       core::ProgressController progress, const core::Properties::ConnectionExclusiveTransaction& x)
    {
        // The reset text and the rate to restore are recorded for the tests to compare.
        resets.push_back(text);
        restoredBaudrate = baudrate;
        progress.createSubTask(text, false);
        // A refused trigger is returned as is and nothing is re-attached, e.g. "Trigger not
        // available." when the loader was not entered.
        const VoidResult fired = set->activateResetTrigger(x, item);
        if (!fired.isOk()) {
            return fired;
        }
        // Re-attaches under the same exclusive transaction the update holds.
        const auto state = set->getConnectionStateTransaction(x);
        return set->setDeviceInterface(state, link, {});
    }

    VoidResult update()
    {
        // Runs the Dod640 update over the fixture's set and package, with restart as its reset
        // callback.
        return core::updateFirmwareDod640(
            *set, package, notifier->getProgressSequence(),
            [this](ResetTrigger::Item item, const std::string& text, std::optional<core::Baudrate::Item> baudrate,
                   core::ProgressController progress, const core::Properties::ConnectionExclusiveTransaction& x) {
                return restart(item, text, baudrate, std::move(progress), x);
            });
    }

    // Counts FLASH_BURST_START requests the simulated core has seen, which tells whether any flash
    // write began.
    std::size_t burstsStarted() const
    {
        std::size_t count = 0;
        for (const auto& request : camera.requests()) {
            count += request.getCommand() ==
                             static_cast<std::uint8_t>(core::connection::RUDEPacket::Command::FLASH_BURST_START)
                         ? 1
                         : 0;
        }
        return count;
    }

    std::optional<core::DeviceType> deviceType()
    {
        // A fresh transaction each time, so the type reflects the state after the last restart.
        const auto transaction = set->createTransaction();
        return set->getDeviceType(transaction);
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore camera;
    // Decides which firmware the simulated core comes back in after each reset, and records the
    // restarts.
    std::shared_ptr<sim::LoaderScript640> script = std::make_shared<sim::LoaderScript640>();
    std::shared_ptr<core::connection::IDataLinkInterface> link;
    std::shared_ptr<core::PropertiesDod640> set = core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    core::FirmwareDod640 package;
    std::vector<std::string> events;
    std::vector<std::string> resets;
    std::optional<core::Baudrate::Item> restoredBaudrate;
};

// Step text for writing a part; it is reported with the part's byte count as steps.
const std::string WRITING =
    "Updating part of firmware, please do not close the application, disconnect the device or connect to the "
    "camera stream.";
const std::string CHECKING =
    "Checking updated part of firmware, please do not close the application, disconnect the device or connect to "
    "the camera stream.";

// The expected sequence is: restart to the loader, reset the loader, write then check each part
// with its byte count as steps, and finally restart the core into main firmware.
TEST_F(FirmwareUpdate640Test, FullUpdateFromTheMainFirmware)
{
    attach(sim::InMemoryLink::to(camera));
    EXPECT_EQ(update(), VoidResult::createOk());

    EXPECT_EQ(camera.memory().peek(PART_A, 600), package.updates[0].data);
    EXPECT_EQ(camera.memory().peek(PART_B, 256), package.updates[1].data);
    EXPECT_EQ(script->restarts(), (std::vector<Firmware640>{Firmware640::LOADER, Firmware640::LOADER,
                                                            Firmware640::USER}));
    EXPECT_EQ(deviceType(), core::DeviceTypeDod640::USER);
    const std::vector<std::string> expected{
        "Restarting to loader...", "Resetting loader...", WRITING + " /600", CHECKING + " /600",
        WRITING + " /256",         CHECKING + " /256",    "Restarting core...",
    };
    EXPECT_EQ(events, expected);
    // Not a serial link: nothing to restore.
    EXPECT_EQ(restoredBaudrate, std::nullopt);
}

TEST_F(FirmwareUpdate640Test, ReadBackMismatchStopsInTheLoader)
{
    attach(sim::InMemoryLink::to(camera));
    // The read-back of the first part is made to differ at byte 123.
    script->corruptByteAt(PART_A + 123);
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(update(), VoidResult::createError("Incorrect data uploaded!", "possibly flash memory corrupted"));
    EXPECT_EQ(events.back(), "text Incorrect data uploaded!");
    // The second part is never written, and the core stays in the loader for another attempt.
    EXPECT_EQ(camera.memory().peek(PART_B, 4), (std::vector<std::uint8_t>(4, 0xFF)));
    EXPECT_EQ(script->restarts(), (std::vector<Firmware640>{Firmware640::LOADER, Firmware640::LOADER}));
    EXPECT_EQ(deviceType(), core::DeviceTypeDod640::LOADER);
    // Requests did reach the core before the check failed.
    EXPECT_GT(camera.requests().size(), before);

    // Run again: it starts at holding the loader.
    script->corruptByteAt(std::nullopt);
    events.clear();
    resets.clear();
    EXPECT_EQ(update(), VoidResult::createOk());
    EXPECT_EQ(resets, (std::vector<std::string>{"Resetting loader...", "Restarting core..."}));
    EXPECT_EQ(camera.memory().peek(PART_A, 600), package.updates[0].data);
}

// A part the loader cannot take, or one that shares flash with another, is refused before anything
// reaches the core: no request, no restart, and the flash as it was, the good part before it included.
TEST_F(FirmwareUpdate640Test, MisplacedPartsNeverReachTheCore)
{
    // Each refusal uses the same message, "Read firmware error!", and differs only in its detail.
    attach(sim::InMemoryLink::to(camera));
    const struct {
        const char* name;
        std::uint32_t address;
        std::size_t size;
        std::string detail;
    } cases[] = {
        {"end of the address space", 0xFFFFFFFC, 4, "file bad.bin at 0xFFFFFFFC is outside the loader's flash"},
        {"a loader register", 0x4, 4, "file bad.bin at 0x00000004 is outside the loader's flash"},
        {"unaligned start", 0xD0000002, 8, "file bad.bin of 8 bytes at 0xD0000002 is not aligned to 4 bytes"},
        {"unaligned size", 0xD0000000, 6, "file bad.bin of 6 bytes at 0xD0000000 is not aligned to 4 bytes"},
        {"past the end of its region", 0x007FC540, 8,
         "file bad.bin of 8 bytes at 0x007FC540 does not fit the flash up to 0x007FC543"},
        {"the first part again", PART_A, 600,
         "file a.bin of 600 bytes at 0xD0100000 overlaps file bad.bin at 0xD0100000"},
        {"the first part's last four bytes", PART_A + 596, 8,
         "file a.bin of 600 bytes at 0xD0100000 overlaps file bad.bin at 0xD0100254"},
        {"four bytes into the first part", PART_A - 4, 8,
         "file bad.bin of 8 bytes at 0xD00FFFFC overlaps file a.bin at 0xD0100000"},
    };
    // Covers the four bytes before PART_A and the whole of PART_A, so a partial write of the good
    // part would show.
    const std::vector<std::uint8_t> flashBefore = camera.memory().peek(PART_A - 4, 1024);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        package.updates = {{"", "a.bin", PART_A, pattern(600, 1)}, {"", "bad.bin", c.address, pattern(c.size, 3)}};
        const std::size_t requests = camera.requests().size();
        EXPECT_EQ(update(), VoidResult::createError("Read firmware error!", c.detail));
        EXPECT_EQ(camera.requests().size(), requests);
        EXPECT_TRUE(resets.empty());
        EXPECT_TRUE(script->restarts().empty());
        EXPECT_EQ(camera.memory().peek(PART_A - 4, 1024), flashBefore);
        EXPECT_EQ(deviceType(), core::DeviceTypeDod640::USER);
    }
}

// A loader newer than 2.1.7 with plug-in "ALL" adds a second "Restarting core..." that is refused
// without failing the update. With one plug-in, or with the older loader, there is no extra
// restart. If the loader is not entered, the update fails after "Resetting loader..." and no flash
// burst starts.
TEST_F(FirmwareUpdate640Test, LoaderRestartRules)
{
    const struct {
        const char* name;
        std::uint32_t loaderVersion;
        const char* plugin;
        bool loaderNotEntered;
        std::vector<std::string> resets;
        VoidResult expected;
    } cases[] = {
        {"older loader", versionWord(2, 1, 7), "ALL", false,
         {"Restarting to loader...", "Resetting loader...", "Restarting core..."}, VoidResult::createOk()},
        {"newer loader, one plug-in", versionWord(2, 1, 8), "USB", false,
         {"Restarting to loader...", "Resetting loader...", "Restarting core..."}, VoidResult::createOk()},
        // The extra restart is refused by the loader, which does not stop the update.
        {"newer loader, every plug-in", versionWord(3, 0, 0), "ALL", false,
         {"Restarting to loader...", "Resetting loader...", "Restarting core...", "Restarting core..."},
         VoidResult::createOk()},
        // The core comes back in the main firmware, which refuses to hold a loader.
        {"the loader is not entered", versionWord(2, 1, 7), "ALL", true,
         {"Restarting to loader...", "Resetting loader..."},
         VoidResult::createError("Trigger not available.", "Trigger is not available for the current device type.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Camera, script and link are rebuilt per case so no restart or register from an earlier
        // case carries over.
        sim::becomeDod640(camera, Firmware640::USER);
        sim::setRegister(camera, LOADER_VERSION_ADDRESS, c.loaderVersion);
        script = std::make_shared<sim::LoaderScript640>();
        if (c.loaderNotEntered) {
            script->loaderNotEntered();
        }
        camera.setScript(script);
        package.config = boost::json::object{{"plugin", c.plugin}};
        attach(sim::InMemoryLink::to(camera));
        resets.clear();
        const std::size_t flashBursts = burstsStarted();
        EXPECT_EQ(update(), c.expected);
        EXPECT_EQ(resets, c.resets);
        // Flash bursts start only when the loader was actually entered.
        EXPECT_EQ(burstsStarted() > flashBursts, !c.loaderNotEntered);
    }
}

TEST_F(FirmwareUpdate640Test, CameraInUseIsCheckedOnlyForUsbVideoOnAServedSerialLink)
{
    // The only link here that offers a stream, which is the condition the check runs under.
    const auto serial = std::make_shared<SerialLinkWithVideo>(sim::InMemoryLink::to(camera));
    attach(serial);

    // Another program holds the video device, or it cannot be opened at all: each says so, and
    // nothing is reset.
    const VoidResult busy = VoidResult::createError("Failed to open input device!", "avformat_open_input return is -16",
                                                    core::connection::ResultDeviceInfo::get(
                                                        core::connection::ResultDeviceInfo::BUSY));
    const VoidResult missing =
        VoidResult::createError("Failed to open input device!", "avformat_open_input return is -2");
    const struct {
        const char* name;
        VoidResult failure;
        VoidResult expected;
    } failures[] = {
        {"busy", busy,
         VoidResult::createError("Camera is in use by another application. Close it to update firmware!", "")},
        {"cannot be opened", missing, missing},
    };
    // Each failure stops the update before any reset. The busy one is turned into the "Camera is
    // in use" message with an empty detail, while the other is returned unchanged; both show the
    // open error as a text event.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        serial->stream->openFailure = c.failure;
        EXPECT_EQ(update(), c.expected);
        EXPECT_TRUE(resets.empty());
        EXPECT_EQ(events.back(), "text Failed to open input device!");
    }

    // This program's own running stream is no reason to stop.
    serial->stream->running = true;
    EXPECT_EQ(update(), VoidResult::createOk());
    // On this serial link the restart receives 921600 as the rate to restore.
    EXPECT_EQ(restoredBaudrate, core::Baudrate::B_921600);

    // The free device is opened for the test and closed again.
    serial->stream->running = false;
    serial->stream->openFailure.reset();
    const int opens = serial->stream->opens;
    EXPECT_EQ(update(), VoidResult::createOk());
    // Exactly one more open, and the single close overall pairs with it: the failed opens were
    // never closed, and the running stream was not opened.
    EXPECT_EQ(serial->stream->opens, opens + 1);
    EXPECT_EQ(serial->stream->closes, 1);

    // Another plug-in board carries the video: no test.
    sim::setRegister(camera, sim::DOD640_PLUGIN_TYPE_ADDRESS, 0);
    {
        const auto transaction = set->createTransaction();
        // Drops the cached plug-in type so the update reads the new register value.
        transaction.invalidateProperty(core::PropertyIds::PLUGIN_TYPE);
    }
    serial->stream->openFailure = busy;
    EXPECT_EQ(update(), VoidResult::createOk());
}

// The Red640A2 runs the same update through its loader, under step names of its own.
TEST(FirmwareUpdateRed640A2Test, WritesEachPartUnderItsOwnStepTexts)
{
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore camera;
    sim::becomeRed640A2(camera, Firmware640::USER);
    sim::setRegister(camera, LOADER_VERSION_ADDRESS, versionWord(2, 1, 7));
    const auto script = std::make_shared<sim::LoaderScript640>();
    camera.setScript(script);
    const auto link = sim::InMemoryLink::to(camera);
    const auto set = core::PropertiesRed640A2::create(core::Properties::Mode::DIRECT, nullptr);
    // The set starts attached to the simulated Red640A2 in main firmware with loader 2.1.7.
    ASSERT_TRUE(set->setDeviceInterface(set->createConnectionStateTransaction(), link, {}).isOk());

    std::vector<std::string> events;
    const auto notifier = core::ProgressNotifier::create();
    notifier->taskStartedWithSteps.connect(
        [&](const std::string& name, int steps, bool) { events.push_back(name + " /" + std::to_string(steps)); });
    core::FirmwareDod640 package;
    package.config = boost::json::object{{"plugin", "ALL"}};
    package.updates = {{"", "a.bin", PART_A, pattern(300, 3)}};
    // Fires the trigger through the static activateResetTrigger and re-attaches the same link; the
    // text and rate are ignored here.
    const auto restart = [&](ResetTrigger::Item item, const std::string&, std::optional<core::Baudrate::Item>,
                             core::ProgressController, const core::Properties::ConnectionExclusiveTransaction& x) {
        const VoidResult fired = core::PropertiesRed640A2::activateResetTrigger(x, item);
        return fired.isOk() ? set->setDeviceInterface(set->getConnectionStateTransaction(x), link, {}) : fired;
    };

    EXPECT_EQ(core::updateFirmwareRed640A2(*set, package, notifier->getProgressSequence(), restart),
              VoidResult::createOk());
    EXPECT_EQ(camera.memory().peek(PART_A, 300), package.updates[0].data);
    // Only stepped tasks are recorded; these texts lack the Dod640 warning about the camera
    // stream.
    const std::vector<std::string> expected{
        "Updating part of firmware, please do not close the application or disconnect the device. /300",
        "Checking updated part of firmware, please do not close the application or disconnect the device. /300"};
    EXPECT_EQ(events, expected);
}

} // namespace
