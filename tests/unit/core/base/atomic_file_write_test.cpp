#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/base/atomic_file_write.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AtomicFileWriteTest, FailureWhileWritingKeepsThePreviousFile)
{
    const testing_support::TemporaryDirectory directory;
    const std::string path = directory.file("palette.txt");
    ASSERT_TRUE(core::writeFileAtomically(path, "previous contents\n"));

    // A file size limit makes the write fail part-way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = core::writeFileAtomically(path, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path), "previous contents\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"palette.txt"}) << "no temporary file is left";
}

TEST(AtomicFileWriteTest, ReplacingKeepsPermissionsAndLinks)
{
    const testing_support::TemporaryDirectory directory;
    const std::string target = directory.file("target.txt");
    const std::string link = directory.file("link.txt");
    ASSERT_TRUE(core::writeFileAtomically(target, "old"));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("target.txt", link);

    ASSERT_TRUE(core::writeFileAtomically(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

} // namespace
