/*
 * Creates three non-regular files in a test directory: a link to /dev/zero, a named pipe and a
 * link to that pipe. It then asks the reader about each one in its own limited child process.
 * Every file whose child does not report a refusal is listed by its description.
 */
#include "support/special_files.h"

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

#include "support/child_process.h"

namespace testing_support {

std::vector<SpecialFile> makeSpecialFiles(const TemporaryDirectory& directory, const std::string& extension)
{
    const std::string zero = directory.file("zero" + extension);
    const std::string pipe = directory.file("pipe" + extension);
    const std::string pipeLink = directory.file("pipe-link" + extension);
    // create_symlink throws if the name already exists, so a directory can hold only one set per
    // extension.
    std::filesystem::create_symlink("/dev/zero", zero);
    if (::mkfifo(pipe.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the pipe " + pipe);
    }
    std::filesystem::create_symlink(pipe, pipeLink);
    return {{"link to /dev/zero", zero}, {"named pipe", pipe}, {"link to a named pipe", pipeLink}};
}

std::vector<std::string> specialFilesNotRefused(const TemporaryDirectory& directory, const std::string& extension,
                                                const std::function<bool(const std::string& path)>& refuses)
{
    std::vector<std::string> accepted;
    for (const SpecialFile& special : makeSpecialFiles(directory, extension)) {
        // The child returns 0 when the reader refuses the file and 1 when it accepts it; any
        // nonzero result from runInLimitedChildProcess lists the file.
        if (runInLimitedChildProcess([&] { return refuses(special.path) ? 0 : 1; }) != 0) {
            accepted.push_back(special.what);
        }
    }
    return accepted;
}

} // namespace testing_support
