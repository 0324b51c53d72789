/*
 * Creates the test directory through PrivateDirectory with a fixed name prefix, and lists its
 * entry names sorted, because directory_iterator gives no order.
 */
#include "support/temporary_directory.h"

#include <algorithm>

namespace testing_support {

TemporaryDirectory::TemporaryDirectory() : directory_("zirude-test-") {}

std::vector<std::string> TemporaryDirectory::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testing_support
