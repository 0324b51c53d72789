/*
 * Helpers for tests that work on files. ScratchDirectory creates a randomly named directory under
 * the system temp directory when it is built and removes it with all its contents when destroyed;
 * file builds paths inside it and entries lists what it holds. readBytes and writeBytes move a
 * whole file as raw bytes.
 */
#pragma once
// A fresh directory for one test's files, removed with its content when the test ends.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qvnlib_test {

class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::random_device random;
        // Two random_device draws make a name clash between tests running in parallel unlikely.
        // create_directories throws if the directory cannot be made.
        path_ = std::filesystem::temp_directory_path() / ("zirude-test-" + std::to_string(random()) + "-" +
                                                          std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copies are deleted because two copies would both remove the same directory.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        // directory_iterator gives no set order, so a caller comparing against more than one name
        // must sort first.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // trunc discards any longer old content. A failed open or write is not reported.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace qvnlib_test
