#pragma once
// For readers that take a path: a private folder that lives as long as the process, and the fuzz input
// written to a file in it, so each input costs one file write and no directory churn.
//
// The folder lies in memory where the system offers it (/dev/shm): on a disk, the journal makes each
// input's file calls most of its time. mkdtemp names it, so runs in parallel never share it.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzzing {

inline const std::filesystem::path& scratchDirectory()
{
    namespace fs = std::filesystem;
    struct Scratch {
        Scratch()
        {
            const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
            std::string name = (base / "zirude-fuzz-XXXXXX").string();
            if (::mkdtemp(name.data()) == nullptr) {
                throw fs::filesystem_error("cannot make the fuzz folder", name, std::error_code(errno, std::generic_category()));
            }
            path = name;
        }
        ~Scratch()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;

        fs::path path;
    };
    static const Scratch scratch;
    return scratch.path;
}

// An empty folder of the given name in the scratch folder, emptied again on every call.
inline std::filesystem::path freshDirectory(const std::string& name)
{
    const std::filesystem::path path = scratchDirectory() / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path);
    return path;
}

inline std::string writeInputFile(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    const std::string path = (scratchDirectory() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace fuzzing
