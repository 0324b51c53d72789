#pragma once
// Zip archives written by tests (update packages), through libzip as a packager would write them.

#include <string>
#include <vector>

namespace testing_support {

struct ZipMember {
    std::string name; // a name ending in "/" is a directory entry
    std::string contents;
    bool deflated = false; // compressed, as a packager would for a large member; stored otherwise
};

// Creates or replaces the archive with the members in order. Raises std::runtime_error when libzip
// refuses.
void writeZipArchive(const std::string& path, const std::vector<ZipMember>& members);

} // namespace testing_support
