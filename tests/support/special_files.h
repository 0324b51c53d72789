#pragma once
// Paths that name something other than a regular file, for readers that must refuse them unread: a
// link to a device that never ends, a named pipe no one writes to (opening it for reading waits for a
// writer for ever) and a link to that pipe.

#include <functional>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace testing_support {

struct SpecialFile {
    std::string what;
    std::string path;
};

// Made in the directory, each name ending in the extension (dot included).
std::vector<SpecialFile> makeSpecialFiles(const TemporaryDirectory& directory, const std::string& extension);

// Makes the special files and asks `refuses` of each in a limited child process
// (runInLimitedChildProcess); answers what those are that it did not refuse in time.
std::vector<std::string> specialFilesNotRefused(const TemporaryDirectory& directory, const std::string& extension,
                                                const std::function<bool(const std::string& path)>& refuses);

} // namespace testing_support
