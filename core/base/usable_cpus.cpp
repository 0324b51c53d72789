#include "core/base/usable_cpus.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "core/base/regular_file.h"
#include "core/base/string_helpers.h"

namespace core {

namespace {

// Far above what these files hold ("cpu.max" a line of two numbers, /proc/self/cgroup a line per
// hierarchy, mountinfo a line per mount); a longer one is not the file expected and sets no limit.
constexpr std::size_t CPU_MAX_FILE_LIMIT = 256;
constexpr std::size_t PROC_FILE_LIMIT = 4 << 20;

// Affinity masks are tried at this many CPUs, doubled while the kernel's is larger.
constexpr std::size_t FIRST_MASK_CPUS = 1024;
constexpr std::size_t LAST_MASK_CPUS = 1 << 20;

std::optional<std::uint64_t> decimal(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    std::string text;
    if (readRegularFile(path.string(), limit, text) != RegularFileOutcome::OK) {
        return std::nullopt;
    }
    return text;
}

// mountinfo writes a space, tab, newline and backslash in a path as \ and three octal digits.
std::string unescapeMountPath(std::string_view text)
{
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&text](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            path.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            path.push_back(text[i]);
        }
    }
    return path;
}

// The parts of an absolute cgroup path ("/a/b" gives "a", "b"); none for a path that is not absolute or
// that leaves its start ("..", as the cgroup of a process outside its cgroup namespace reads).
std::optional<std::vector<std::string_view>> pathParts(std::string_view path)
{
    if (path.empty() || path.front() != '/') {
        return std::nullopt;
    }
    std::vector<std::string_view> parts;
    for (const std::string_view part : splitText(path.substr(1), '/')) {
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    return parts;
}

// The version 2 cgroup of the process: the path of the "0::" line.
std::optional<std::string_view> ownCgroupPath(std::string_view cgroupText)
{
    for (const std::string_view line : splitText(cgroupText, '\n')) {
        if (line.substr(0, 3) == "0::") {
            return line.substr(3);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<unsigned> cpuMaxQuota(std::string_view text)
{
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    const std::vector<std::string_view> fields = splitText(text, ' ');
    if (fields.size() != 2) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> period = decimal(fields[1]);
    if (!period || *period == 0 || fields[0] == "max") {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> quota = decimal(fields[0]);
    if (!quota) {
        return std::nullopt;
    }
    const std::uint64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(cpus, 1, std::numeric_limits<unsigned>::max()));
}

std::optional<CgroupFolders> ownCgroupFolders(std::string_view cgroupText, std::string_view mountinfoText)
{
    const std::optional<std::string_view> ownPath = ownCgroupPath(cgroupText);
    if (!ownPath) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string_view>> ownParts = pathParts(*ownPath);
    if (!ownParts) {
        return std::nullopt;
    }
    std::optional<CgroupFolders> best;
    std::size_t bestRootParts = 0;
    for (const std::string_view line : splitText(mountinfoText, '\n')) {
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS"
        const std::vector<std::string_view> fields = splitText(line, ' ');
        const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (separator == fields.end() || separator - fields.begin() < 6 || separator + 1 == fields.end() ||
            *(separator + 1) != "cgroup2") {
            continue;
        }
        const std::string root = unescapeMountPath(fields[3]);
        const std::string mountPoint = unescapeMountPath(fields[4]);
        const std::optional<std::vector<std::string_view>> rootParts = pathParts(root);
        if (!rootParts || mountPoint.empty() || mountPoint.front() != '/' || rootParts->size() > ownParts->size() ||
            !std::equal(rootParts->begin(), rootParts->end(), ownParts->begin())) {
            continue;
        }
        // Should several mounts show the cgroup (the whole hierarchy and a bind mount of a part of it), the
        // one whose root lies highest: the walk up from the cgroup then reads every quota above it there is
        // to read, an ancestor's tighter one among them.
        if (best && rootParts->size() >= bestRootParts) {
            continue;
        }
        CgroupFolders folders{mountPoint, mountPoint};
        for (std::size_t part = rootParts->size(); part < ownParts->size(); ++part) {
            folders.own /= std::string((*ownParts)[part]);
        }
        best = std::move(folders);
        bestRootParts = rootParts->size();
    }
    return best;
}

std::optional<unsigned> cgroupCpuQuota(const CgroupFolders& folders)
{
    const std::filesystem::path below = folders.own.lexically_relative(folders.top);
    if (below.empty() || *below.begin() == "..") {
        return std::nullopt;
    }
    std::optional<unsigned> smallest;
    std::filesystem::path folder = folders.top;
    const auto consider = [&smallest](const std::filesystem::path& cgroup) {
        const std::optional<std::string> text = readSmallFile(cgroup / "cpu.max", CPU_MAX_FILE_LIMIT);
        const std::optional<unsigned> quota = text ? cpuMaxQuota(*text) : std::nullopt;
        if (quota && (!smallest || *quota < *smallest)) {
            smallest = quota;
        }
    };
    consider(folder);
    for (const std::filesystem::path& part : below) {
        if (part == ".") {
            continue;
        }
        folder /= part;
        consider(folder);
    }
    return smallest;
}

unsigned usableCpuCount()
{
    unsigned cpus = 0;
    for (std::size_t maskCpus = FIRST_MASK_CPUS; maskCpus <= LAST_MASK_CPUS && cpus == 0; maskCpus *= 2) {
        cpu_set_t* const mask = CPU_ALLOC(maskCpus);
        if (mask == nullptr) {
            break;
        }
        const std::size_t maskSize = CPU_ALLOC_SIZE(maskCpus);
        CPU_ZERO_S(maskSize, mask);
        if (::sched_getaffinity(0, maskSize, mask) == 0) {
            cpus = static_cast<unsigned>(CPU_COUNT_S(maskSize, mask));
        }
        CPU_FREE(mask);
    }
    if (cpus == 0) {
        // No mask to be had: the machine's count is the best guess.
        cpus = std::thread::hardware_concurrency();
    }
    const std::optional<std::string> cgroupText = readSmallFile("/proc/self/cgroup", PROC_FILE_LIMIT);
    const std::optional<std::string> mountinfoText =
        cgroupText ? readSmallFile("/proc/self/mountinfo", PROC_FILE_LIMIT) : std::nullopt;
    if (mountinfoText) {
        if (const std::optional<CgroupFolders> folders = ownCgroupFolders(*cgroupText, *mountinfoText)) {
            if (const std::optional<unsigned> quota = cgroupCpuQuota(*folders)) {
                cpus = std::min(cpus, *quota);
            }
        }
    }
    return std::max(cpus, 1u);
}

} // namespace core
