/*
 * Keeps a whole simulated file system as one map from normalised absolute path to node, so a
 * directory's children are the keys that follow its path plus a slash, in name order. Set-up
 * helpers write the map directly and create missing parents. Request methods first normalise the
 * host's path bytes and refuse what the device would refuse. At most one file is open: open()
 * replaces it, reads serve a snapshot taken at open, and writes go straight into the node.
 * Capacity counts file content bytes only.
 */
#include "sim/sim_file_system.h"

#include <algorithm>
#include <stdexcept>

#include "core/base/cbor_document.h"

namespace sim {

SimFileSystem::SimFileSystem(std::uint32_t capacity) : capacity_(capacity)
{
    // The root is the only node at start; addDirectory never creates it and remove never deletes
    // it.
    nodes_["/"] = Node{true, {}};
}

std::optional<std::string> SimFileSystem::normalise(std::span<const std::uint8_t> path)
{
    std::string text(path.begin(), path.end());
    // Only absolute paths are accepted; an empty path is refused.
    if (text.empty() || text.front() != '/') {
        return std::nullopt;
    }
    // Trailing slashes are dropped, so "/a/b/" becomes "/a/b" and "///" becomes "/".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    // Every element must be a plain name.
    std::size_t start = 1;
    // The root alone skips this check; "/a//b", "/a/./b" and "/a/../b" each hold an element that
    // is refused.
    while (text.size() > 1 && start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string element = text.substr(start, end - start);
        if (element.empty() || element == "." || element == ".." || element.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return text;
}

std::string SimFileSystem::parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 means a child of the root: "/a" gives "/" and "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SimFileSystem::addDirectory(const std::string& path)
{
    if (path == "/" || path.empty()) {
        return;
    }
    // Recursing first creates ancestors from the root down; nodes that already exist are only
    // flagged as directories.
    addDirectory(parentOf(path));
    nodes_[path].directory = true;
}

void SimFileSystem::addFile(const std::string& path, std::vector<std::uint8_t> content)
{
    addDirectory(parentOf(path));
    // Replaces any node already at this path.
    nodes_[path] = Node{false, std::move(content)};
}

std::optional<std::vector<std::uint8_t>> SimFileSystem::fileContent(const std::string& path) const
{
    const auto node = nodes_.find(path);
    if (node == nodes_.end() || node->second.directory) {
        return std::nullopt;
    }
    return node->second.content;
}

void SimFileSystem::addCborFile(const std::string& path, const boost::json::value& document)
{
    const core::ValueResult<std::vector<std::uint8_t>> bytes = core::encodeCbor(document);
    if (!bytes.isOk()) {
        // An encoding failure becomes an exception, since set-up has no status to return.
        throw std::invalid_argument(bytes.getDetail());
    }
    addFile(path, bytes.value());
}

std::optional<boost::json::value> SimFileSystem::cborFileContent(const std::string& path) const
{
    const std::optional<std::vector<std::uint8_t>> bytes = fileContent(path);
    if (!bytes) {
        return std::nullopt;
    }
    const core::ValueResult<boost::json::value> document = core::parseCbor(*bytes);
    // A file that does not decode gives an empty result, not an error.
    return document.getValue();
}

bool SimFileSystem::isDirectory(const std::string& path) const
{
    const auto node = nodes_.find(path);
    return node != nodes_.end() && node->second.directory;
}

std::uint64_t SimFileSystem::used() const
{
    std::uint64_t total = 0;
    for (const auto& [path, node] : nodes_) {
        // Directories hold no content, so only file bytes count toward capacity.
        total += node.content.size();
    }
    return total;
}

std::optional<std::vector<std::uint8_t>> SimFileSystem::listing(const std::string& directory) const
{
    // For the root the prefix is "/" itself, not "//".
    const std::string prefix = directory == "/" ? "/" : directory + "/";
    // The first byte holds the place of the entry count, which is filled in after the loop.
    std::vector<std::uint8_t> bytes{0};
    unsigned count = 0;
    // upper_bound skips the key equal to the prefix (the root's own "/"). The loop stops at the
    // first key without the prefix, since all keys under one directory lie next to each other in
    // map order.
    for (auto it = nodes_.upper_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
        const std::string name = it->first.substr(prefix.size());
        if (name.find('/') != std::string::npos) {
            continue; // deeper than a direct child
        }
        // The count and the name lengths travel in one byte each.
        if (++count > 255 || name.size() > 255) {
            return std::nullopt;
        }
        bytes.push_back(it->second.directory ? ENTRY_DIRECTORY : ENTRY_FILE);
        bytes.push_back(static_cast<std::uint8_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        // Example: a root holding only a 3-byte file "x" lists as {1, 1, 1, 'x', 3, 0, 0, 0}.
        appendLittleEndian32(bytes, static_cast<std::uint32_t>(it->second.content.size()));
    }
    bytes[0] = static_cast<std::uint8_t>(count);
    return bytes;
}

Outcome SimFileSystem::open(std::uint32_t mode, std::span<const std::uint8_t> path)
{
    static constexpr struct {
        std::uint32_t mode;
        Access access;
    } modes[] = {
        {MODE_READ, Access::READ},
        {MODE_WRITE, Access::WRITE_NEW},
        {MODE_APPEND, Access::APPEND},
        {MODE_LIST, Access::LIST},
        {MODE_LIST_FLAGGED, Access::LIST},
    };
    // Both list modes give the same access; a mode not in the table is INCORRECT VALUE before the
    // path is even looked at.
    const auto row = std::find_if(std::begin(modes), std::end(modes), [mode](const auto& r) { return r.mode == mode; });
    if (row == std::end(modes)) {
        return Outcome::error(Status::INCORRECT_VALUE);
    }
    const std::optional<std::string> normalised = normalise(path);
    if (!normalised) {
        return Outcome::error(Status::FILE_ERROR);
    }
    // Opening a file closes the one open before.
    open_.reset();
    // Because the reset comes before openAs, a refused open leaves no file open.
    return openAs(row->access, *normalised);
}

Outcome SimFileSystem::openAs(Access access, const std::string& path)
{
    const auto node = nodes_.find(path);
    const bool isFile = node != nodes_.end() && !node->second.directory;
    OpenFile file{path, access, {}, 0};
    std::uint32_t size = 0;
    switch (access) {
    case Access::READ:
        if (!isFile) {
            return Outcome::error(Status::FILE_ERROR);
        }
        // The content is copied at open, so later changes to the node do not alter what this open
        // reads.
        file.readContent = node->second.content;
        size = static_cast<std::uint32_t>(file.readContent.size());
        break;
    case Access::LIST: {
        if (!isDirectory(path)) {
            return Outcome::error(Status::FILE_ERROR);
        }
        std::optional<std::vector<std::uint8_t>> bytes = listing(path);
        if (!bytes) {
            return Outcome::error(Status::FILE_ERROR);
        }
        file.readContent = std::move(*bytes);
        size = static_cast<std::uint32_t>(file.readContent.size());
        break;
    }
    case Access::WRITE_NEW:
    case Access::APPEND:
        // Writing needs an existing parent directory and refuses a path that is itself a
        // directory.
        if (!isDirectory(parentOf(path)) || isDirectory(path)) {
            return Outcome::error(Status::FILE_ERROR);
        }
        // Write-new empties an existing file; append creates the file only when it is missing and
        // otherwise keeps its bytes.
        if (access == Access::WRITE_NEW || !isFile) {
            nodes_[path] = Node{false, {}};
        }
        // The answer is the file's length now: 0 for write-new and the current size for append.
        size = static_cast<std::uint32_t>(nodes_[path].content.size());
        break;
    }
    open_ = std::move(file);
    std::vector<std::uint8_t> answer;
    appendLittleEndian32(answer, size);
    return Outcome::ok(std::move(answer));
}

Outcome SimFileSystem::close()
{
    if (!open_) {
        return Outcome::error(Status::FILE_NOT_OPEN);
    }
    open_.reset();
    return Outcome::ok();
}

Outcome SimFileSystem::read(std::uint8_t count)
{
    if (!open_) {
        return Outcome::error(Status::FILE_NOT_OPEN);
    }
    if (open_->access != Access::READ && open_->access != Access::LIST) {
        return Outcome::error(Status::FILE_ERROR);
    }
    const std::vector<std::uint8_t>& content = open_->readContent;
    // At the end a read returns OK with no bytes; a 10-byte file read with count 8 gives 8, then
    // 2, then 0 bytes.
    const std::size_t take = std::min<std::size_t>(count, content.size() - open_->position);
    const auto from = content.begin() + static_cast<std::ptrdiff_t>(open_->position);
    open_->position += take;
    return Outcome::ok(std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(take)));
}

Outcome SimFileSystem::write(std::span<const std::uint8_t> data)
{
    if (!open_) {
        return Outcome::error(Status::FILE_NOT_OPEN);
    }
    if (open_->access != Access::WRITE_NEW && open_->access != Access::APPEND) {
        return Outcome::error(Status::FILE_ERROR);
    }
    // The limit covers all content together, so a write that would cross it adds nothing at all.
    if (used() + data.size() > capacity_) {
        return Outcome::error(Status::FILE_ERROR);
    }
    // Writes go straight into the node, so fileContent sees them before close.
    std::vector<std::uint8_t>& content = nodes_[open_->path].content;
    content.insert(content.end(), data.begin(), data.end());
    return Outcome::ok();
}

Outcome SimFileSystem::remove(std::span<const std::uint8_t> path)
{
    const std::optional<std::string> normalised = normalise(path);
    // Neither the root nor the open file is ever removed.
    if (!normalised || *normalised == "/" || (open_ && open_->path == *normalised)) {
        return Outcome::error(Status::FILE_ERROR);
    }
    const auto node = nodes_.find(*normalised);
    if (node == nodes_.end()) {
        return Outcome::error(Status::FILE_ERROR);
    }
    const std::string childPrefix = *normalised + "/";
    // lower_bound lands on the first key that starts with the prefix when any exists, so one
    // comparison tells whether the directory has children.
    const auto child = nodes_.lower_bound(childPrefix);
    if (child != nodes_.end() && child->first.starts_with(childPrefix)) {
        return Outcome::error(Status::FILE_ERROR); // a directory that is not empty
    }
    nodes_.erase(node);
    return Outcome::ok();
}

Outcome SimFileSystem::makeDirectory(std::span<const std::uint8_t> path)
{
    const std::optional<std::string> normalised = normalise(path);
    // Refused when a file or directory already has this path, or when the parent is missing or is
    // a file; parents are not created here.
    if (!normalised || nodes_.contains(*normalised) || !isDirectory(parentOf(*normalised))) {
        return Outcome::error(Status::FILE_ERROR);
    }
    nodes_[*normalised] = Node{true, {}};
    return Outcome::ok();
}

Outcome SimFileSystem::stat() const
{
    std::vector<std::uint8_t> answer;
    appendLittleEndian32(answer, capacity_);
    // Each number is 4 bytes little-endian, capacity first.
    appendLittleEndian32(answer, static_cast<std::uint32_t>(used()));
    return Outcome::ok(std::move(answer));
}

} // namespace sim
