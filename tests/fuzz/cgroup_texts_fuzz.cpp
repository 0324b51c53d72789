// What the kernel shows of a process's cgroup: a "cpu.max" text (the whole input), and the texts of
// /proc/self/cgroup and /proc/self/mountinfo (the input split at its first NUL byte). A quota allows at
// least one CPU, and the cgroup found lies inside the mount that holds it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/usable_cpus.h"
#include "fuzz_require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<unsigned> cpus = core::cpuMaxQuota(text)) {
        fuzzing::require(*cpus >= 1, "a quota of no CPU");
    }
    const std::size_t split = std::min(text.find('\0'), text.size());
    const std::string_view cgroup = text.substr(0, split);
    const std::string_view mountinfo = split < text.size() ? text.substr(split + 1) : std::string_view();
    if (const std::optional<core::CgroupFolders> folders = core::ownCgroupFolders(cgroup, mountinfo)) {
        const auto below = folders->own.lexically_relative(folders->top);
        fuzzing::require(!below.empty() && *below.begin() != "..", "a cgroup outside its mount");
        fuzzing::require(folders->top.is_absolute(), "a mount that is not an absolute path");
    }
    return 0;
}
