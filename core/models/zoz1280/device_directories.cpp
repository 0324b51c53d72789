/*
 * Makes a directory path exist on the device's file system, and wraps file writes so that a failed
 * first write is tried again once the parent directory exists. createDeviceDirectories climbs from
 * the given path toward the root and stops at the first level that can already be listed. It then
 * creates the missing levels on the way back down. Existence is only ever tested by listing. Both
 * writers share writeCreatingDirectory and differ only in the write call their lambda captures.
 */
#include "core/models/zoz1280/device_directories.h"

#include <string>

namespace core {

namespace {

// The root name and every slash or backslash right after it.
bool isOnlyRoot(const std::filesystem::path& directory)
{
    const std::string text = directory.string();
    // For "C:\" the root name "C:" has size 2; skipping the backslash reaches the end, so the path
    // is only a root. For "/a" the scan stops at 'a'.
    std::size_t position = directory.root_name().string().size();
    while (position < text.size() && (text[position] == '/' || text[position] == '\\')) {
        ++position;
    }
    return position == text.size();
}

bool exists(connection::IFileSystemDeviceInterface& files, const std::filesystem::path& directory)
{
    // Any listing error, whatever its cause, counts as "does not exist".
    return files.listDirectory(directory, false, ProgressController()).isOk();
}

} // namespace

VoidResult createDeviceDirectories(connection::IFileSystemDeviceInterface& files, const std::filesystem::path& directory)
{
    // The root check ends the recursion: a root's parent path is the root itself. A relative path
    // climbs until parent_path() is empty.
    if (directory.empty() || isOnlyRoot(directory) || exists(files, directory)) {
        return VoidResult::createOk();
    }
    // Parents are made first, so levels are created from the top down.
    const VoidResult parent = createDeviceDirectories(files, directory.parent_path());
    if (!parent.isOk()) {
        return parent;
    }
    const VoidResult created = files.createDirectory(directory);
    // A failed create still counts as success if the directory can be listed afterwards.
    if (created.isOk() || exists(files, directory)) {
        return VoidResult::createOk();
    }
    return created;
}

} // namespace core

namespace core {

namespace {

template <typename Write>
VoidResult writeCreatingDirectory(connection::IFileSystemDeviceInterface& files, const std::string& path,
                                  const Write& write)
{
    if (const VoidResult first = write(); first.isOk()) {
        return first;
    }
    // A missing directory is the usual cause; anything else fails the second write the same way.
    if (const VoidResult made = createDeviceDirectories(files, std::filesystem::path(path).parent_path());
        !made.isOk()) {
        // When a parent level cannot be made, its error replaces the first write's error, and no
        // second write is tried.
        return made;
    }
    // Only this second write's result is returned.
    return write();
}

} // namespace

VoidResult writeDeviceFileCreatingDirectory(connection::IFileSystemDeviceInterface& files, const std::string& path,
                                            std::span<const std::uint8_t> bytes, ProgressController progress)
{
    return writeCreatingDirectory(files, path, [&] { return files.writeFile(path, bytes, progress); });
}

VoidResult writeDeviceCborFileCreatingDirectory(connection::IFileSystemDeviceInterface& files, const std::string& path,
                                                const boost::json::value& document, ProgressController progress)
{
    return writeCreatingDirectory(files, path, [&] { return files.writeCborFile(path, document, progress); });
}

} // namespace core
