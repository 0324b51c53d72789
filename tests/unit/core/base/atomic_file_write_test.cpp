/*
 * Checks that `writeFileAtomically` and `writeFileAtomicallyWith` either replace a file whole or
 * leave the previous one, with no temporary file left either way. It also checks that writing
 * through a symbolic link replaces the target and keeps its permissions. When the folder allows no
 * new file, the write goes into the existing file in place. That case runs in a child process
 * without administrator rights, because root would ignore the permission bits the test depends on.
 */
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "core/base/atomic_file_write.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

using testing_support::readFile;

// A failed write, whether it returns false or throws, must leave the old contents and the folder
// listing exactly as they were.
TEST(AtomicFileWriteTest, FailureWhileWritingKeepsThePreviousFile)
{
    const testing_support::TemporaryDirectory directory;
    const std::string path = directory.file("palette.txt");
    ASSERT_TRUE(core::writeFileAtomically(path, "previous contents\n"));

    // A file size limit makes the write fail part-way, as a full disk would.
    rlimit saved{};
    // The current limit is saved so that it can be restored right after the limited write, before
    // any assertion can return early.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which would kill the test process; while it is
    // ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // A 100-byte limit is below the 1000-byte payload, so the write stops part-way.
    limited.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = core::writeFileAtomically(path, std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler is restored only after the limit has been lifted, so no write in between can
    // raise the signal unhandled.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(path), "previous contents\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"palette.txt"}) << "no temporary file is left";

    // A writer that runs out of memory part-way: its exception is passed on, and leaves nothing either.
    EXPECT_THROW(core::writeFileAtomicallyWith(path,
                                               [](const std::string& file) -> bool {
                                                   // The writer leaves a partial file and then throws;
                                                   // the expectations below require the exception to
                                                   // come through unchanged and that file to be gone.
                                                   std::ofstream(file) << "partial";
                                                   throw std::bad_alloc();
                                               }),
                 std::bad_alloc);
    EXPECT_EQ(readFile(path), "previous contents\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"palette.txt"}) << "no temporary file is left";
}

// Writing through the link must replace the target's contents while the link itself stays a link.
TEST(AtomicFileWriteTest, ReplacingKeepsPermissionsAndLinks)
{
    const testing_support::TemporaryDirectory directory;
    const std::string target = directory.file("target.txt");
    const std::string link = directory.file("link.txt");
    ASSERT_TRUE(core::writeFileAtomically(target, "old"));
    // An unusual permission mask is set so that a replacement which did not carry the permissions
    // over would show up in the check below.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative link name, resolved inside the same directory.
    fs::create_symlink("target.txt", link);

    ASSERT_TRUE(core::writeFileAtomically(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Exactly the two names are expected: no temporary file, and the link was not turned into a
    // plain file.
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"link.txt", "target.txt"}));
}

// Runs `save` without administrator rights (root ignores file permissions), with a file size limit
// standing in for a full disk; answers 1 when it returned true, 0 when false, -1 when the child could
// not be set up.
int saveAsPlainUser(const std::function<bool()>& save, std::uint64_t sizeLimit = RLIM_INFINITY)
{
    // Dropping rights and limiting the file size happen only in the child, so the test process
    // keeps its own rights and limits.
    const int code = testing_support::runInChildProcess([&] {
        if (!testing_support::dropAdministratorRights() ||
            (sizeLimit != RLIM_INFINITY && !testing_support::limitFileSize(sizeLimit))) {
            // 3 marks a failed setup; it is neither 0 nor 1, so it comes back as -1.
            return 3;
        }
        return save() ? 1 : 0;
    });
    // Any exit code other than 0 or 1, such as 3 or the code of a crashed child, becomes -1 and
    // fails the comparison with the expected result.
    return code == 0 || code == 1 ? code : -1;
}

TEST(AtomicFileWriteTest, FolderWithoutWriteRightIsWrittenInPlace)
{
    const testing_support::TemporaryDirectory directory;
    const fs::path folder = directory.path() / "locked";
    // Group and others get execute on the parent, so the unprivileged child can reach the locked
    // folder inside it.
    fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::create_directory(folder);
    const std::string writable = (folder / "image.txt").string();
    const std::string readOnly = (folder / "read-only.txt").string();
    const std::string absent = (folder / "new.txt").string();
    const auto everyoneReadsAndWrites = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const auto everyoneReads = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Every case starts from the same files and the same locked folder, because an earlier case
    // may have changed contents or left a new file.
    const auto reset = [&] {
        fs::permissions(folder, fs::perms::owner_all);
        for (const std::string& file : {writable, readOnly}) {
            if (fs::exists(file)) {
                // Both files are made writable for the owner first, since read-only.txt would
                // otherwise refuse to be rewritten.
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
            }
        }
        std::ofstream(writable, std::ios::binary) << "previous contents\n";
        std::ofstream(readOnly, std::ios::binary) << "kept\n";
        fs::permissions(writable, everyoneReadsAndWrites);
        fs::permissions(readOnly, everyoneReads);
        // Nobody but the owner's administrator may add a file here: no temporary file fits beside.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    // The writer opens by path name, so the "streamed" case checks that the in-place write hands
    // the writer a name that leads to the target.
    const auto writeThroughStream = [](const std::string& path, const std::string& text) {
        return core::writeFileAtomicallyWith(path, [&](const std::string& file) {
            std::ofstream out(file, std::ios::binary);
            out << text;
            out.close();
            // The stream's state is read after `close`, so a failed flush is returned as false.
            return static_cast<bool>(out);
        });
    };

    // `saved` is the expected answer of `saveAsPlainUser`, and `contents` is what `path` must hold
    // afterwards.
    const struct {
        const char* name;
        std::function<bool()> save;
        std::uint64_t sizeLimit;
        int saved;
        const std::string* path;
        std::string contents;
    } cases[] = {
        {"contents", [&] { return core::writeFileAtomically(writable, "new"); }, RLIM_INFINITY, 1, &writable, "new"},
        {"writer that opens by name", [&] { return writeThroughStream(writable, "streamed"); }, RLIM_INFINITY, 1,
         &writable, "streamed"},
        {"write failing part-way is reported", [&] { return core::writeFileAtomically(writable, std::string(1000, 'x')); },
         100, 0, &writable, std::string(100, 'x')},
        {"no new file in the folder", [&] { return core::writeFileAtomically(absent, "new"); }, RLIM_INFINITY, 0,
         &absent, ""},
        {"read-only file", [&] { return core::writeFileAtomically(readOnly, "new"); }, RLIM_INFINITY, 0, &readOnly,
         "kept\n"},
    };
    // With the 100-byte limit, the in-place case is expected to report failure and leave the file
    // holding exactly 100 'x' bytes, because no previous copy exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset runs as the test's own user, before the child drops its rights.
        reset();
        // The listing check below shows that no case left a temporary file or created new.txt.
        EXPECT_EQ(saveAsPlainUser(c.save, c.sizeLimit), c.saved);
        EXPECT_EQ(readFile(*c.path), c.contents);
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(folder)) {
            entries.push_back(entry.path().filename().string());
        }
        // `directory_iterator` gives no order, so the names are sorted before they are compared.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"image.txt", "read-only.txt"}));
        // An in-place write must not change the permissions of image.txt.
        EXPECT_EQ(fs::status(writable).permissions(), everyoneReadsAndWrites);
    }
    // The owner gets write access back so the temporary directory can delete the folder.
    fs::permissions(folder, fs::perms::owner_all);
}

} // namespace
