#pragma once
// A fresh directory under the system's temporary directory for a test's files, removed with
// everything in it when the object goes.

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/private_directory.h"

namespace testing_support {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return directory_.path(); }
    // The path of a file of that name inside the directory, as a narrow string.
    std::string file(const std::string& name) const { return (path() / name).string(); }
    // The names of the entries in the directory, sorted.
    std::vector<std::string> entries() const;

private:
    core::PrivateDirectory directory_;
};

} // namespace testing_support
