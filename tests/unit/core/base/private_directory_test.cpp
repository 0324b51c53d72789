/*
 * Checks that PrivateDirectory makes a fresh directory in the system temp directory named by its
 * prefix plus six characters, distinct for each instance and open only to the owner. When the
 * object is destroyed, the directory is removed together with everything written inside it, nested
 * subdirectories included.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/base/private_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(PrivateDirectoryTest, FreshOwnerOnlyDirectoryRemovedWithItsContents)
{
    fs::path first;
    {
        const core::PrivateDirectory directory("zrnupdate");
        const core::PrivateDirectory other("zrnupdate");
        first = directory.path();
        EXPECT_NE(directory.path(), other.path());
        EXPECT_EQ(first.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(first.filename().string().starts_with("zrnupdate"));
        EXPECT_EQ(first.filename().string().size(), std::string("zrnupdate").size() + 6);
        EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);

        fs::create_directories(first / "sub");
        std::ofstream(first / "sub" / "part.bin") << "data";
    }
    EXPECT_FALSE(fs::exists(first));
}

} // namespace
