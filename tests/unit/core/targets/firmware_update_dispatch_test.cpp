// Which update file and package the active model takes: the extension decides the reader, the
// package's device name is checked before its kind, and the update checks again before it sends
// anything.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/base/sha256_hex.h"
#include "core/base/time_source.h"
#include "core/targets/firmware_update_dispatch.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "sim/update_scripts.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/in_process_dev_oradiz.h"
#include "support/special_files.h"
#include "support/temporary_directory.h"
#include "support/zip_archive.h"
#include "support/test_values.h"

namespace {

namespace json = boost::json;
using core::FirmwarePackage;
using core::VoidResult;

// Model indices passed to activateTargetByIndex; the same constants select which model's rules
// checkFirmwareUpdateForTarget and updateFirmware apply.
constexpr int DOD640 = VuvarezEvozTargetProperties::DOD640_INDEX;
constexpr int RED640A2 = VuvarezEvozTargetProperties::RED640A2_INDEX;
constexpr int ZOZ1280 = VuvarezEvozTargetProperties::ZOZ1280_INDEX;

// Builds a .vezi-kind package holding only a device name and the "ALL" plugin, with no update
// parts; the tests below use the same FirmwareDod640 type for the Red640A2 too, so only the device
// field tells the two 640-class models apart.
FirmwarePackage vezi(const std::string& device)
{
    core::FirmwareDod640 package;
    package.config = json::object{{"device", device}, {"plugin", "ALL"}};
    // An empty update list is enough for the device and kind checks; tests that send data fill
    // updates in themselves.
    return package;
}

// Builds a .rerez-kind package for the given device with version 1.0.0 and four data bytes; the
// update test later expects exactly these bytes {1, 2, 3, 4} in the core's /update.rerez file.
FirmwarePackage rerez(const std::string& device)
{
    return core::FirmwareZoz1280{device, {1, 0, 0}, {1, 2, 3, 4}};
}

using testing_support::cbor;

// A target whose sets reach one simulated core through the in-process Vez plug-in, so the models' own
// restarts can open the route again after each reset.
struct VezRoute {
    // The plugin is declared before target, so it is built first and the pointer handed to create
    // refers to a live object.
    explicit VezRoute(sim::SimulatedCore& core) : plugin(core) {}

    template <typename Set>
    VoidResult connect(const std::shared_ptr<Set>& set)
    {
        // Each connect uses a fresh connection-state transaction on the given set, so the same
        // helper serves the Dod640, Red640A2 and Zoz1280 sets.
        return set->connectVez(set->createConnectionStateTransaction(), core::connection::VezDevice{"sim", 1, 2});
    }

    testing_support::InProcessDevOradiz plugin;
    // Unlike the fixture's target, this one gets the plugin, which is what lets the built-in
    // restarts reopen the route.
    std::shared_ptr<VuvarezEvozTargetProperties> target =
        VuvarezEvozTargetProperties::create(core::Properties::Mode::DIRECT, nullptr, nullptr, &plugin);
};

class FirmwareUpdateDispatchTest : public ::testing::Test {
protected:
    // The archive holds only manifest.cbor with a device and version and no payload, which is
    // enough for openFirmwareUpdateFile to pick the .rerez reader and yield a FirmwareZoz1280.
    std::string rerezFile(const std::string& name, const std::string& device)
    {
        const std::string path = directory.file(name);
        testing_support::writeZipArchive(
            path, {{"manifest.cbor", cbor(json::object{{"device", device}, {"version", "1.2.3"}})}});
        return path;
    }

    // A Dod640 package whose one part goes to the loader's flash, stored deflated.
    std::string veziFile(const std::string& name, const std::vector<std::uint8_t>& part)
    {
        // The hash entry is the SHA-256 of the exact bytes stored as main.bin, so a loader that
        // verifies parts accepts the package and returns the part unchanged.
        const json::object config{{"vezi_version", 1},
                                  {"device", "DOD640"},
                                  {"plugin", "USB"},
                                  {"version", "2.1.0"},
                                  {"main_restrictions", json::array()},
                                  {"loader_restrictions", json::array()},
                                  {"update_files", json::array{json::object{{"hash", core::sha256Hex(part)},
                                                                            {"filename", "main.bin"},
                                                                            {"address", "0xD010_0000"}}}}};
        const std::string path = directory.file(name);
        testing_support::writeZipArchive(path, {{"config.json", json::serialize(config)},
                                                {"main.bin", std::string(part.begin(), part.end()), true}});
        return path;
    }

    // Activating first matters: the check compares the package against whichever model is active
    // at the time of the call.
    VoidResult checkWith(int index, const FirmwarePackage& package)
    {
        target->activateTargetByIndex(index);
        return target->checkFirmwareUpdateForTarget(package);
    }

    testing_support::CapturedLog log;
    // The manual clock is declared before the scope that installs it, so it exists for as long as
    // it is installed.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    testing_support::TemporaryDirectory directory;
    // Created without a plugin, so this target can check and load packages but has no Vez route of
    // its own.
    std::shared_ptr<VuvarezEvozTargetProperties> target =
        VuvarezEvozTargetProperties::create(core::Properties::Mode::DIRECT, nullptr, nullptr, nullptr);
};

TEST_F(FirmwareUpdateDispatchTest, TheExtensionChoosesTheReader)
{
    const VoidResult unsupported =
        VoidResult::createError("Unsupported firmware update file!", "Expected .vezi or .rerez file.");
    // Matching is case-sensitive and on the final suffix only: "update.REREZ", "update.Vezi", a
    // name with no dot and "update.rerez.txt" all get the same unsupported-file error.
    for (const std::string name : {"update.REREZ", "update.Vezi", "update.zip", "rerez", "update.rerez.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(core::openFirmwareUpdateFile(directory.file(name)).toVoidResult(), unsupported);
    }
    // Six characters are enough for the ".rerez" reader, five for the ".vezi" one; their own
    // refusals come back unchanged.
    for (const std::string& path : {std::string(".rerez"), directory.file("missing.rerez")}) {
        SCOPED_TRACE(path);
        const VoidResult refused = core::openFirmwareUpdateFile(path).toVoidResult();
        EXPECT_FALSE(refused.isOk());
        // Comparing against a direct call to the reader proves the error is forwarded unchanged,
        // whatever text the reader produces.
        EXPECT_EQ(refused, core::readVadoUpdatePackage(path).toVoidResult());
    }
    for (const std::string& path : {std::string(".vezi"), directory.file("missing.vezi")}) {
        SCOPED_TRACE(path);
        const VoidResult refused = core::openFirmwareUpdateFile(path).toVoidResult();
        EXPECT_FALSE(refused.isOk());
        EXPECT_EQ(refused, core::readVazUpdatePackage(path).toVoidResult());
    }

    const auto opened = core::openFirmwareUpdateFile(rerezFile("good.rerez", "ZOZ1280"));
    ASSERT_TRUE(opened.isOk());
    // Variant index 1 is the FirmwareZoz1280 alternative, which std::get then reads.
    ASSERT_EQ(opened.value().index(), 1u);
    EXPECT_EQ(std::get<core::FirmwareZoz1280>(opened.value()).device, "ZOZ1280");
}

// A package is read once and then moved on to the caller: loading one whose part inflates to 32 MiB
// needs little more memory than the part itself.
TEST_F(FirmwareUpdateDispatchTest, ALoadedPackageHoldsEachPartOnce)
{
    // 32 MiB of zeros deflates to a small file, so the archive on disk is tiny while the inflated
    // part is large.
    const std::vector<std::uint8_t> part(32 * 1024 * 1024, 0);
    const std::string path = veziFile("large.vezi", part);
    target->activateTargetByIndex(DOD640);

    // Run in a child process so the memory cap applies only there and cannot starve the test
    // runner.
    const int code = testing_support::runInChildProcess([&] {
        // 48 << 20 is 48 MiB: the 32 MiB part fits with 16 MiB to spare, so a second full copy of
        // the part would exceed the cap and make the load fail.
        if (!testing_support::limitMemoryGrowth(std::uint64_t{48} << 20)) {
            // 100 is the child's signal that no cap could be set, which leads to a skip rather
            // than a failure.
            return 100;
        }
        const auto loaded = target->loadFirmwareUpdate(path);
        // The child exits 0 only if the load succeeded and the first part's bytes equal the
        // original.
        return loaded.isOk() && std::get<core::FirmwareDod640>(loaded.value()).updates.at(0).data == part ? 0 : 1;
    });
    if (code == 100) {
        GTEST_SKIP() << "memory cannot be capped here";
    }
    EXPECT_EQ(code, 0) << "the package is loaded within 48 MiB";
}

// A device would be read until memory runs out and a pipe blocks whoever opens it for reading: each
// reader refuses both from what the path names, before anything opens it, with its own open error.
// A link to a package is followed.
TEST_F(FirmwareUpdateDispatchTest, PackagePathsThatAreNotRegularFilesAreRefusedUnopened)
{
    const struct {
        const char* extension;
        const char* message;
    } readers[] = {{".vezi", "Failed to open VEZI file."}, {".rerez", "Failed to open firmware update."}};
    for (const auto& reader : readers) {
        const auto refused = [&](const std::string& path) {
            // The predicate demands the exact error, including the full path in the detail, not
            // merely any failure.
            return core::openFirmwareUpdateFile(path).toVoidResult() ==
                   VoidResult::createError(reader.message, "file: " + path + " is not a regular file");
        };
        // specialFilesNotRefused lists each special path the predicate did not accept, so an empty
        // list means every one was refused as expected.
        EXPECT_EQ(testing_support::specialFilesNotRefused(directory, reader.extension, refused),
                  std::vector<std::string>{})
            << reader.extension;
    }
    for (const std::string& package : {veziFile("package.vezi", {1, 2, 3, 4}), rerezFile("package.rerez", "ZOZ1280")}) {
        const std::string link = directory.file("link-to-" + std::filesystem::path(package).filename().string());
        // A symlink is not a regular file itself, but the readers follow it to the package, so
        // both kinds must open successfully through a link.
        std::filesystem::create_symlink(package, link);
        const auto opened = core::openFirmwareUpdateFile(link);
        EXPECT_TRUE(opened.isOk()) << link << ": " << opened.getMessage() << " " << opened.getDetail();
    }
}

TEST_F(FirmwareUpdateDispatchTest, TheDeviceNameIsCheckedBeforeTheKind)
{
    const VoidResult needsRerez =
        VoidResult::createError("Unsupported firmware update format!", "The device requires a .rerez update file.");
    const VoidResult needsVezi =
        VoidResult::createError("Unsupported firmware update format!", "The device requires a .vezi update file.");
    const struct {
        const char* name;
        int active;
        FirmwarePackage package;
        VoidResult expected;
    } cases[] = {
        {".vezi for the Dod640", DOD640, vezi("DOD640"), VoidResult::createOk()},
        {".vezi for the Red640A2", RED640A2, vezi("RED640A2"), VoidResult::createOk()},
        {".rerez for the Zoz1280", ZOZ1280, rerez("ZOZ1280"), VoidResult::createOk()},
        {"another 640-class model", RED640A2, vezi("DOD640"),
         VoidResult::createError("Invalid device type!", "device type in config: DOD640 expected: RED640A2")},
        {"wrong kind and wrong device", ZOZ1280, vezi("DOD640"),
         VoidResult::createError("Invalid device type!", "device type in config: DOD640 expected: ZOZ1280")},
        {"wrong kind and wrong device the other way", DOD640, rerez("ZOZ1280"),
         VoidResult::createError("Invalid device type!", "device type in manifest: ZOZ1280 expected: DOD640")},
        {"right device, .vezi for the Zoz1280", ZOZ1280, vezi("ZOZ1280"), needsRerez},
        {"right device, .rerez for the Dod640", DOD640, rerez("DOD640"), needsVezi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkWith(c.active, c.package), c.expected);
    }

    // Only ".vezi" packages carry restrictions.
    EXPECT_EQ(core::checkFirmwareCompatibility(rerez("ZOZ1280"), {0, 0, 0}, {99, 99, 99}, core::Plugin::GIGE),
              VoidResult::createOk());
}

TEST_F(FirmwareUpdateDispatchTest, LoadingChecksTheActiveModel)
{
    const std::string path = rerezFile("zoz.rerez", "ZOZ1280");
    target->activateTargetByIndex(ZOZ1280);
    // Loading reads the file and also checks it against the active model.
    const auto loaded = target->loadFirmwareUpdate(path);
    ASSERT_TRUE(loaded.isOk());
    EXPECT_EQ(std::get<core::FirmwareZoz1280>(loaded.value()).device, "ZOZ1280");

    target->activateTargetByIndex(DOD640);
    // The same file that loaded a moment ago is refused once the Dod640 is active, with the
    // manifest-side device error.
    EXPECT_EQ(target->loadFirmwareUpdate(path).toVoidResult(),
              VoidResult::createError("Invalid device type!", "device type in manifest: ZOZ1280 expected: DOD640"));
}

TEST_F(FirmwareUpdateDispatchTest, TheUpdateChecksAgainAndRunsTheActiveModelsProcedure)
{
    sim::SimulatedCore camera;
    sim::becomeZoz1280(camera);
    // The core's update status starts at 0, becomes 4 at once and 5 after 250 ms on the fake
    // clock; in the status table of the Zoz1280 test these are IDLE, RUNNING_WRITING and OK.
    const auto script = std::make_shared<sim::UpdateScriptZoz1280>(
        0, std::vector<sim::UpdateScriptZoz1280::Step>{{0, 4}, {core::milliseconds(250), 5}});
    camera.setScript(script);
    target->activateTargetByIndex(ZOZ1280);
    // The Zoz1280 set is connected straight to the simulated camera through an in-memory link,
    // with no plugin involved.
    ASSERT_TRUE(target->getZoz1280Target()
                    ->setDeviceInterface(target->getZoz1280Target()->createConnectionStateTransaction(),
                                         sim::InMemoryLink::to(camera), {})
                    .isOk());

    std::vector<std::string> restarts;
    core::FirmwareUpdateRestarts recorded;
    // A recorded restart replaces the built-in one: it only notes the text and reports success, so
    // no reset reaches the simulated core.
    recorded.zoz1280 = [&](core::ResetTrigger::Item, const std::string& text, core::ProgressController) {
        restarts.push_back(text);
        return VoidResult::createOk();
    };

    // Loaded while another model was active: refused before anything reaches the core.
    const std::size_t requests = camera.requests().size();
    EXPECT_EQ(target->updateFirmware(vezi("DOD640"), {}, recorded),
              VoidResult::createError("Invalid device type!", "device type in config: DOD640 expected: ZOZ1280"));
    // An unchanged request count proves the refusal happened before anything was sent to the core.
    EXPECT_EQ(camera.requests().size(), requests);

    EXPECT_EQ(target->updateFirmware(rerez("ZOZ1280"), {}, recorded), VoidResult::createOk());
    // The package's four data bytes are uploaded as the core's /update.rerez file.
    EXPECT_EQ(camera.files().fileContent("/update.rerez"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Exactly one restart is requested after a good update.
    EXPECT_EQ(restarts, (std::vector<std::string>{"Restarting updated core..."}));
}

TEST_F(FirmwareUpdateDispatchTest, BuiltInRestartsFindTheCoreAgainOnItsRoute)
{
    // A Dod640 through its loader: three restarts, each opening the set's route again.
    sim::SimulatedCore dod;
    // The Dod640 starts in its USER firmware, so the update must first bring it into its loader.
    sim::becomeDod640(dod, sim::Firmware640::USER);
    const auto loader = std::make_shared<sim::LoaderScript640>();
    dod.setScript(loader);
    VezRoute dodRoute(dod);
    dodRoute.target->activateTargetByIndex(DOD640);
    ASSERT_TRUE(dodRoute.connect(dodRoute.target->getDod640Target()).isOk());
    FirmwarePackage package = vezi("DOD640");
    const std::vector<std::uint8_t> part(64, 0x3C);
    // One 64-byte part aimed at 0xD0200000; after the update the same bytes must be readable there
    // from the simulated memory.
    std::get<core::FirmwareDod640>(package).updates = {{"", "main.bin", 0xD0200000, part}};
    // Without a restarts argument the built-in restarts run, and they need the plugin route to
    // reach the core again.
    EXPECT_EQ(dodRoute.target->updateFirmware(package, {}), VoidResult::createOk());
    EXPECT_EQ(dod.memory().peek(0xD0200000, part.size()), part);
    // Two restarts into the loader and a final one back into USER firmware, in that order.
    EXPECT_EQ(loader->restarts(),
              (std::vector<sim::Firmware640>{sim::Firmware640::LOADER, sim::Firmware640::LOADER, sim::Firmware640::USER}));

    // A Zoz1280: the software reset after the update, then its route opened again.
    sim::SimulatedCore zoz;
    sim::becomeZoz1280(zoz);
    const auto update = std::make_shared<sim::UpdateScriptZoz1280>(
        0, std::vector<sim::UpdateScriptZoz1280::Step>{{0, 2}, {core::milliseconds(150), 5}});
    zoz.setScript(update);
    VezRoute zozRoute(zoz);
    zozRoute.target->activateTargetByIndex(ZOZ1280);
    ASSERT_TRUE(zozRoute.connect(zozRoute.target->getZoz1280Target()).isOk());
    EXPECT_EQ(zozRoute.target->updateFirmware(rerez("ZOZ1280"), {}), VoidResult::createOk());
    // 0x40 and 0x20 match the ENTER and APPLY values used in the Zoz1280 test; the third write
    // follows the update and comes with the built-in restart.
    EXPECT_EQ(update->triggers(), (std::vector<std::uint32_t>{0x40, 0x20, 0x1}));
    // A non-null data link after the update shows the route was opened again after the reset.
    EXPECT_NE(zozRoute.target->getZoz1280Target()->dataLink, nullptr);
}

TEST_F(FirmwareUpdateDispatchTest, Red640A2AlreadyInItsLoaderIsHeldThereAndUpdated)
{
    sim::SimulatedCore red;
    // This Red640A2 is already running its loader before the update starts.
    sim::becomeRed640A2(red, sim::Firmware640::LOADER);
    const auto loader = std::make_shared<sim::LoaderScript640>(sim::Firmware640::ADMIN);
    red.setScript(loader);
    VezRoute route(red);
    route.target->activateTargetByIndex(RED640A2);
    ASSERT_TRUE(route.connect(route.target->getRed640A2Target()).isOk());

    // A part on a loader register is refused before anything reaches the core.
    FirmwarePackage onRegister = vezi("RED640A2");
    // 0x4 lies outside the loader's flash, and the error detail prints the address as eight hex
    // digits.
    std::get<core::FirmwareDod640>(onRegister).updates = {{"", "main.bin", 0x4, {1, 2, 3, 4}}};
    const std::size_t requests = red.requests().size();
    EXPECT_EQ(route.target->updateFirmware(onRegister, {}),
              VoidResult::createError("Read firmware error!", "file main.bin at 0x00000004 is outside the loader's flash"));
    // Neither a request nor a restart happened, so the address check runs before the core is
    // contacted.
    EXPECT_EQ(red.requests().size(), requests);
    EXPECT_TRUE(loader->restarts().empty());

    FirmwarePackage package = vezi("RED640A2");
    const std::vector<std::uint8_t> part(128, 0xC3);
    // 0x003F0100 is accepted as lying in the loader's flash, and the 128 bytes are written there.
    std::get<core::FirmwareDod640>(package).updates = {{"", "main.bin", 0x003F0100, part}};
    EXPECT_EQ(route.target->updateFirmware(package, {}), VoidResult::createOk());
    EXPECT_EQ(red.memory().peek(0x003F0100, part.size()), part);
    // Two restarts here, against three for the Dod640 that started in USER firmware.
    EXPECT_EQ(loader->restarts(), (std::vector<sim::Firmware640>{sim::Firmware640::LOADER, sim::Firmware640::ADMIN}));
}

} // namespace
