#pragma once
// How many CPUs this process may run on: the CPUs of its affinity mask (taskset, a container's cpuset),
// capped by the CPU quota of its cgroup. A process pinned to fewer CPUs than the machine has gains
// nothing from more threads than that: they only take turns on the CPUs it has, slowing one another.

#include <filesystem>
#include <optional>
#include <string_view>

namespace core {

// The CPUs that the text of a cgroup's "cpu.max" file ("$QUOTA $PERIOD", microseconds) allows the
// processes of the cgroup, rounded up: "150000 100000" allows 2. None where it sets no quota ("max ...")
// and for text that is not of that form.
std::optional<unsigned> cpuMaxQuota(std::string_view text);

// Where the process's cgroup (version 2) lies in the file system: its own folder, and the top of the
// cgroup mount that holds it.
struct CgroupFolders {
    std::filesystem::path own;
    std::filesystem::path top;
};

// The folders of the process's cgroup, from the texts of /proc/self/cgroup and /proc/self/mountinfo.
// Where several cgroup2 mounts show it, the one whose root lies highest. None where the process has no
// version 2 cgroup, where no cgroup2 mount it sees holds its cgroup, and for text that is not of those
// files' form.
std::optional<CgroupFolders> ownCgroupFolders(std::string_view cgroupText, std::string_view mountinfoText);

// The smallest quota of the "cpu.max" files on the way from the process's own cgroup up to the top of
// the mount, both included; a file that is missing or cannot be read sets none.
std::optional<unsigned> cgroupCpuQuota(const CgroupFolders& folders);

// The CPUs of the process's affinity mask, capped by its cgroup's quota where one is set; at least 1.
unsigned usableCpuCount();

} // namespace core
