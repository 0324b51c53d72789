#pragma once
// A working directory that belongs to one operation alone: made under the system's temporary directory
// with a fresh unique name and mode 0700, so no other user or concurrent operation can see, replace or
// plant files in it, and removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace core {

class PrivateDirectory {
public:
    // The name is the prefix followed by six random characters. Raises std::filesystem::filesystem_error
    // when the temporary directory cannot be found or the directory cannot be made.
    explicit PrivateDirectory(const std::string& prefix);
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace core
