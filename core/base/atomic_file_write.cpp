#include "core/base/atomic_file_write.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/format.h"

namespace core {

namespace {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Linux releases the descriptor even when close fails, so it is never retried; a failure still means
// that data may not have reached the file.
bool writeAndClose(int fd, std::string_view bytes, bool sync)
{
    bool ok = writeAll(fd, bytes);
    if (ok && sync) {
        ok = ::fsync(fd) == 0;
    }
    return (::close(fd) == 0) && ok;
}

bool writeInPlace(const fs::path& path, std::string_view contents, bool sync)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    return writeAndClose(fd, contents, sync);
}

// Flushes a file that its writer has already closed, through a new handle.
bool syncClosedFile(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 && writeAndClose(fd, {}, true);
}

// A rename is an entry of the directory: it survives a power loss only once the directory is flushed.
// File systems that cannot flush a directory say so, and have nothing to flush.
bool syncDirectoryOf(const fs::path& file)
{
    const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    return (::close(fd) == 0) && synced;
}

// A new file in the target's directory (a rename never crosses file systems), created with the mode a
// plain create would give, so the umask applies as usual.
int createTemporaryBeside(const fs::path& target, fs::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = directory / core::format(".zirude-{}-{}.tmp", ::getpid(), counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Where a save goes and how, decided the same way for both entry points.
struct Target {
    enum Kind { REFUSED, IN_PLACE, REPLACE };
    Kind kind = REFUSED;
    fs::path path;
    bool exists = false;
    mode_t mode = 0;
};

Target resolveTarget(const std::string& path)
{
    Target target;
    if (path.empty()) {
        return target;
    }
    target.path = path;
    std::error_code error;
    if (fs::is_symlink(target.path, error)) {
        // Replace the file the link points to, not the link itself.
        fs::path resolved = fs::canonical(target.path, error);
        if (error) {
            target.kind = Target::IN_PLACE;
            return target;
        }
        target.path = std::move(resolved);
    }

    struct stat existing {};
    target.exists = ::stat(target.path.c_str(), &existing) == 0;
    target.mode = existing.st_mode & 07777;
    if (target.exists && !S_ISREG(existing.st_mode)) {
        target.kind = Target::IN_PLACE;
        return target;
    }
    if (target.exists) {
        // Whoever may not write the file itself may not replace it either.
        const int probe = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) {
            return target;
        }
        ::close(probe);
    }
    target.kind = Target::REPLACE;
    return target;
}

// How a save that may replace its target ended up being made.
enum class Replaced { DONE, FAILED, NO_ROOM_BESIDE };

// Writes the temporary file through `writeTemporary` (given its open descriptor, which it closes),
// renames it over the target and flushes the directory; the temporary file never outlives a failure,
// nor an exception of `writeTemporary`, which is passed on.
// A folder the user may not write into gives NO_ROOM_BESIDE: the caller then writes the target itself,
// which the user may still be allowed to change.
Replaced replaceThrough(const Target& target, const std::function<bool(int fd, const fs::path&)>& writeTemporary)
{
    fs::path temporary;
    const int fd = createTemporaryBeside(target.path, temporary);
    if (fd < 0) {
        // Only a refusal to create the file: on a full disk writing in place would truncate the old
        // file and then fail, losing it.
        return errno == EACCES || errno == EPERM ? Replaced::NO_ROOM_BESIDE : Replaced::FAILED;
    }
    bool ok = !target.exists || ::fchmod(fd, target.mode) == 0;
    try {
        ok = writeTemporary(fd, temporary) && ok;
    } catch (...) {
        // A writer that throws (out of memory, say) leaves no temporary file either.
        ::unlink(temporary.c_str());
        throw;
    }
    ok = ok && ::rename(temporary.c_str(), target.path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return Replaced::FAILED;
    }
    return syncDirectoryOf(target.path) ? Replaced::DONE : Replaced::FAILED;
}

// One save: `writeTemporary` fills a new temporary file (given its open descriptor, which it closes),
// `writeTarget` writes the target itself, flushing it when asked to.
bool save(const std::string& path, const std::function<bool(int fd, const fs::path&)>& writeTemporary,
          const std::function<bool(const fs::path&, bool sync)>& writeTarget)
{
    const Target target = resolveTarget(path);
    switch (target.kind) {
    case Target::REFUSED:
        return false;
    case Target::IN_PLACE:
        return writeTarget(target.path, false);
    case Target::REPLACE:
        break;
    }
    switch (replaceThrough(target, writeTemporary)) {
    case Replaced::DONE:
        return true;
    case Replaced::FAILED:
        return false;
    case Replaced::NO_ROOM_BESIDE:
        break;
    }
    return writeTarget(target.path, true);
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents)
{
    return save(
        path, [&](int fd, const fs::path&) { return writeAndClose(fd, contents, true); },
        [&](const fs::path& file, bool sync) { return writeInPlace(file, contents, sync); });
}

bool writeFileAtomicallyWith(const std::string& path, const std::function<bool(const std::string&)>& write)
{
    return save(
        path,
        [&](int fd, const fs::path& temporary) {
            ::close(fd);
            // The writer closes its own handle; the data reaches the disk through a new one.
            return write(temporary.string()) && syncClosedFile(temporary);
        },
        [&](const fs::path& file, bool sync) { return write(file.string()) && (!sync || syncClosedFile(file)); });
}

} // namespace core
