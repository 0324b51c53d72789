#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

#include "core/base/usable_cpus.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(UsableCpusTest, CpuMaxTexts)
{
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", std::nullopt},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"100000 100000\n", 1},
        {"200000 100000", 2},
        {"1000 100000\n", 1},
        {"18446744073709551615 1\n", 4294967295u},
        // Not of the file's form: no limit.
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"max\n", std::nullopt},
        {"150000\n", std::nullopt},
        {"150000 0\n", std::nullopt},
        {"-50000 100000\n", std::nullopt},
        {"1.5 100000\n", std::nullopt},
        {"150000 100000 1\n", std::nullopt},
        {"150000  100000\n", std::nullopt},
        {"abc 100000\n", std::nullopt},
        {"150000 100000\n\n", std::nullopt},
        {"99999999999999999999 100000\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::cpuMaxQuota(c.text), c.cpus) << '"' << c.text << '"';
    }
}

// The mount line of the cgroup2 file system at `mountPoint` showing the hierarchy from `root` on.
std::string cgroup2Mount(const std::string& root, const std::string& mountPoint)
{
    return "35 24 0:30 " + root + " " + mountPoint + " rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 " +
           "rw,nsdelegate,memory_recursiveprot\n";
}

TEST(UsableCpusTest, OwnCgroupFolders)
{
    const std::string otherMounts = "22 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
                                    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n";
    const std::string v1Mount = "30 25 0:26 / /sys/fs/cgroup/cpu rw shared:10 - cgroup cgroup rw,cpu,cpuacct\n";
    const struct {
        const char* name;
        std::string cgroup;
        std::string mountinfo;
        std::optional<std::pair<std::string, std::string>> folders; // own, top
    } cases[] = {
        {"a session on a host", "0::/user.slice/user-0.slice/session-3.scope\n",
         otherMounts + cgroup2Mount("/", "/sys/fs/cgroup"),
         {{"/sys/fs/cgroup/user.slice/user-0.slice/session-3.scope", "/sys/fs/cgroup"}}},
        {"a container with its own cgroup namespace", "0::/\n", otherMounts + cgroup2Mount("/", "/sys/fs/cgroup"),
         {{"/sys/fs/cgroup", "/sys/fs/cgroup"}}},
        {"a container that sees its cgroup mounted as the top", "0::/docker/4a5b/worker\n",
         otherMounts + cgroup2Mount("/docker/4a5b", "/sys/fs/cgroup"),
         {{"/sys/fs/cgroup/worker", "/sys/fs/cgroup"}}},
        {"a hybrid host: the version 2 line among version 1 lines",
         "12:cpu,cpuacct:/user.slice\n0::/user.slice/job\n1:name=systemd:/user.slice\n",
         otherMounts + v1Mount + cgroup2Mount("/", "/sys/fs/cgroup/unified"),
         {{"/sys/fs/cgroup/unified/user.slice/job", "/sys/fs/cgroup/unified"}}},
        {"a mount point with a space", "0::/job\n", cgroup2Mount("/", "/mnt/cgroup\\040two"),
         {{"/mnt/cgroup two/job", "/mnt/cgroup two"}}},
        // A bind mount of a sub-cgroup beside the whole hierarchy, in either order: the walk up must see the
        // quota of every ancestor there is to see, so the mount that shows the most of the path is taken.
        {"the whole hierarchy before a bind mount of a sub-cgroup", "0::/a/b\n",
         cgroup2Mount("/", "/sys/fs/cgroup") + cgroup2Mount("/a", "/mnt/a"),
         {{"/sys/fs/cgroup/a/b", "/sys/fs/cgroup"}}},
        {"a bind mount of a sub-cgroup before the whole hierarchy", "0::/a/b\n",
         cgroup2Mount("/a", "/mnt/a") + cgroup2Mount("/", "/sys/fs/cgroup"),
         {{"/sys/fs/cgroup/a/b", "/sys/fs/cgroup"}}},
        {"version 1 only", "12:cpu,cpuacct:/user.slice\n", otherMounts + v1Mount, std::nullopt},
        {"no cgroup2 mount", "0::/job\n", otherMounts + v1Mount, std::nullopt},
        {"the mount shows another part of the hierarchy", "0::/a/b\n", cgroup2Mount("/c", "/sys/fs/cgroup"),
         std::nullopt},
        {"a mount root that only starts like the cgroup", "0::/ab\n", cgroup2Mount("/a", "/sys/fs/cgroup"),
         std::nullopt},
        {"a cgroup outside the process's namespace", "0::/../../other\n", cgroup2Mount("/", "/sys/fs/cgroup"),
         std::nullopt},
        {"a relative cgroup path", "0::job\n", cgroup2Mount("/", "/sys/fs/cgroup"), std::nullopt},
        {"a cut mount line", "0::/job\n", "35 24 0:30 / /sys/fs/cgroup - cgroup2\n", std::nullopt},
        {"a mount line without its separator", "0::/job\n", "35 24 0:30 / /sys/fs/cgroup rw shared:9 cgroup2\n",
         std::nullopt},
        {"empty texts", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<core::CgroupFolders> folders = core::ownCgroupFolders(c.cgroup, c.mountinfo);
        ASSERT_EQ(folders.has_value(), c.folders.has_value()) << c.name;
        if (folders) {
            EXPECT_EQ(folders->own, fs::path(c.folders->first)) << c.name;
            EXPECT_EQ(folders->top, fs::path(c.folders->second)) << c.name;
        }
    }
}

// The quota is the smallest on the way from the process's cgroup up to the top of the mount: a parent
// may set a tighter one than the cgroup itself, and what lies above the mount is not the process's.
TEST(UsableCpusTest, CgroupQuotaIsTheSmallestOnTheWayUp)
{
    const testing_support::TemporaryDirectory directory;
    const fs::path above = directory.path();
    const fs::path top = above / "cgroup";
    const fs::path own = top / "a" / "b" / "c";
    fs::create_directories(own);
    const auto setCpuMax = [](const fs::path& folder, const std::string& text) {
        testing_support::writeFile((folder / "cpu.max").string(), text);
    };
    setCpuMax(above, "10000 100000\n");
    EXPECT_EQ(core::cgroupCpuQuota({own, top}), std::nullopt);

    setCpuMax(top / "a", "max 100000\n");
    setCpuMax(top / "a" / "b", "250000 100000\n");
    setCpuMax(own, "350000 100000\n");
    EXPECT_EQ(core::cgroupCpuQuota({own, top}), 3u);
    EXPECT_EQ(core::cgroupCpuQuota({top / "a" / "b", top}), 3u);
    EXPECT_EQ(core::cgroupCpuQuota({top / "a", top}), std::nullopt);

    setCpuMax(top, "150000 100000\n");
    EXPECT_EQ(core::cgroupCpuQuota({own, top}), 2u);
    EXPECT_EQ(core::cgroupCpuQuota({top, top}), 2u);

    // A file that cannot be read as one sets nothing, and neither does a folder not under the top.
    fs::remove(top / "cpu.max");
    fs::create_directory(top / "cpu.max");
    setCpuMax(own, "garbage\n");
    EXPECT_EQ(core::cgroupCpuQuota({own, top}), 3u);
    EXPECT_EQ(core::cgroupCpuQuota({above, top}), std::nullopt);
}

// Pinned as taskset pins it: the count follows the affinity mask, not the machine.
TEST(UsableCpusTest, FollowsTheAffinityMask)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(mask), &mask), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            cpus.push_back(cpu);
        }
    }
    EXPECT_LE(core::usableCpuCount(), cpus.size());
    for (const std::size_t pinned : {std::size_t{1}, std::size_t{2}}) {
        if (pinned > cpus.size()) {
            continue;
        }
        const int code = testing_support::runInChildProcess([&cpus, pinned] {
            cpu_set_t only;
            CPU_ZERO(&only);
            for (std::size_t i = 0; i < pinned; ++i) {
                CPU_SET(cpus[i], &only);
            }
            if (::sched_setaffinity(0, sizeof(only), &only) != 0) {
                return 100;
            }
            const unsigned count = core::usableCpuCount();
            // A cgroup quota may allow fewer.
            return count >= 1 && count <= pinned ? 0 : static_cast<int>(count);
        });
        EXPECT_EQ(code, 0) << "pinned to " << pinned;
    }
}

} // namespace
