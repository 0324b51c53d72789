// Making a directory exist on the core's file system, against the simulated core: which requests are
// sent, in which order, and what counts as success.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/zoz1280/device_directories.h"
#include "support/file_system_device.h"

namespace {

using Command = core::connection::RUDEPacket::Command;

class DeviceDirectoriesTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    DeviceDirectoriesTest()
    {
        link->setPeer([this](std::span<const std::uint8_t> bytes) {
            const core::connection::RUDEPacket request(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            const auto command = static_cast<Command>(request.getCommand());
            if (command == Command::FILE_OPEN || command == Command::MAKE_DIRECTORY) {
                // Both requests carry the path as their payload (an open carries its mode as address).
                const std::span<const std::uint8_t> payload = request.getPayloadData();
                std::string path(payload.begin(), payload.end());
                path.erase(path.find_last_not_of('\0') + 1);
                steps.push_back((command == Command::FILE_OPEN ? "list " : "make ") + path);
                if (command == Command::MAKE_DIRECTORY && beforeMake) {
                    beforeMake(path);
                }
            }
            return core.receive(bytes);
        });
    }

    core::VoidResult create(const std::string& path) { return core::createDeviceDirectories(*device, path); }

    std::vector<std::string> steps;
    std::function<void(const std::string&)> beforeMake;
};

TEST_F(DeviceDirectoriesTest, WalksUpToAnExistingLevelThenCreatesDownwards)
{
    EXPECT_TRUE(create("").isOk());
    EXPECT_TRUE(create("/").isOk());
    EXPECT_TRUE(create("//").isOk());
    EXPECT_EQ(steps, std::vector<std::string>{});

    core.files().addDirectory("/presets/3");
    EXPECT_TRUE(create("/presets/3").isOk());
    EXPECT_EQ(steps, std::vector<std::string>{"list /presets/3"});

    steps.clear();
    EXPECT_TRUE(create("/palettes/user/7").isOk());
    EXPECT_EQ(steps, (std::vector<std::string>{"list /palettes/user/7", "list /palettes/user", "list /palettes",
                                               "make /palettes", "make /palettes/user", "make /palettes/user/7"}));
    EXPECT_TRUE(core.files().isDirectory("/palettes/user/7"));

    steps.clear();
    EXPECT_TRUE(create("/presets/4").isOk());
    EXPECT_EQ(steps, (std::vector<std::string>{"list /presets/4", "list /presets", "make /presets/4"}));
}

TEST_F(DeviceDirectoriesTest, ADirectoryMadeMeanwhileCountsAsMade)
{
    // Another client creates the directory just before this one asks: the core refuses, the listing
    // after the refusal finds it.
    beforeMake = [this](const std::string& path) { core.files().addDirectory(path); };
    EXPECT_TRUE(create("/presets").isOk());
    EXPECT_EQ(steps, (std::vector<std::string>{"list /presets", "make /presets", "list /presets"}));
}

TEST_F(DeviceDirectoriesTest, AFailingLevelStopsTheWalkAndKeepsWhatWasMade)
{
    core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::MAKE_DIRECTORY));
    const core::VoidResult result = create("/presets/3");
    EXPECT_FALSE(result.isOk());
    EXPECT_NE(result.getSpecificInfo(), nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"list /presets/3", "list /presets", "make /presets", "list /presets"}));
    EXPECT_FALSE(core.files().isDirectory("/presets"));

    // The upper level made, the lower refused: the upper one stays.
    steps.clear();
    beforeMake = [this](const std::string& path) {
        if (path == "/presets/3") {
            core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::MAKE_DIRECTORY));
        }
    };
    EXPECT_FALSE(create("/presets/3").isOk());
    EXPECT_TRUE(core.files().isDirectory("/presets"));
    EXPECT_FALSE(core.files().isDirectory("/presets/3"));
}

} // namespace
