#include "core/base/private_directory.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace core {

PrivateDirectory::PrivateDirectory(const std::string& prefix)
{
    const std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp creates the directory atomically with mode 0700 and fails rather than reuse a name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::filesystem::filesystem_error("cannot create a private directory", parent,
                                                std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
}

PrivateDirectory::~PrivateDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace core
