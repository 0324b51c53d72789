// Giving an open device file back when the core refuses to close it: the handle keeps the file and
// the connection lock, and the last copy going sends the close once more and frees the lock whatever
// the answer, so the device interface is never left reserved.

#include <shared_mutex>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/rude_file_system.h"
#include "support/file_system_device.h"

namespace {

using core::connection::RudeFileHandle;
using core::connection::RudeFileSystem;
using Command = core::connection::RUDEPacket::Command;

class RudeFileHandleReleaseTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    std::size_t closeRequests() const
    {
        std::size_t count = 0;
        for (const auto& request : core.requests()) {
            count += request.getCommand() == static_cast<std::uint8_t>(Command::FILE_CLOSE) ? 1 : 0;
        }
        return count;
    }

    bool lockIsFree()
    {
        if (!mutex.try_lock()) {
            return false;
        }
        mutex.unlock();
        return true;
    }

    std::shared_mutex mutex;
    RudeFileSystem files{protocol, mutex};
};

TEST_F(RudeFileHandleReleaseTest, RefusedCloseKeepsTheFileUntilTheLastCopyGoes)
{
    core.files().addFile("/presets/3/gain.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    {
        auto opened = files.openFile("/presets/3/gain.bin", RudeFileSystem::MODE_READ);
        ASSERT_TRUE(opened.isOk());
        RudeFileHandle handle = opened.value();
        core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR, 2).only(Command::FILE_CLOSE));
        EXPECT_FALSE(handle.close().isOk());
        EXPECT_TRUE(handle.isOpen());
        EXPECT_FALSE(lockIsFree());
        EXPECT_EQ(closeRequests(), 1u);
    }
    // The state's end asked once more (refused again, which it ignores) and freed the lock.
    EXPECT_EQ(closeRequests(), 2u);
    EXPECT_TRUE(lockIsFree());
    EXPECT_TRUE(files.listDirectory("/presets/3", false, {}).isOk());
}

} // namespace
