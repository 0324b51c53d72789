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

bool writeInPlace(const fs::path& path, std::string_view contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    return writeAndClose(fd, contents, false);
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

// Writes the temporary file through `writeTemporary` (given its open descriptor, which it closes) and
// renames it over the target; the temporary file never outlives a failure.
bool replaceThrough(const Target& target, const std::function<bool(int fd, const fs::path&)>& writeTemporary)
{
    fs::path temporary;
    const int fd = createTemporaryBeside(target.path, temporary);
    if (fd < 0) {
        return false;
    }
    bool ok = !target.exists || ::fchmod(fd, target.mode) == 0;
    ok = writeTemporary(fd, temporary) && ok;
    ok = ok && ::rename(temporary.c_str(), target.path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents)
{
    const Target target = resolveTarget(path);
    switch (target.kind) {
    case Target::REFUSED:
        return false;
    case Target::IN_PLACE:
        return writeInPlace(target.path, contents);
    case Target::REPLACE:
        break;
    }
    return replaceThrough(target, [&](int fd, const fs::path&) { return writeAndClose(fd, contents, true); });
}

bool writeFileAtomicallyWith(const std::string& path, const std::function<bool(const std::string&)>& write)
{
    const Target target = resolveTarget(path);
    switch (target.kind) {
    case Target::REFUSED:
        return false;
    case Target::IN_PLACE:
        return write(target.path.string());
    case Target::REPLACE:
        break;
    }
    return replaceThrough(target, [&](int fd, const fs::path& temporary) {
        ::close(fd);
        if (!write(temporary.string())) {
            return false;
        }
        // The writer closed its own handle; the data reaches the disk through a new one.
        const int written = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        return written >= 0 && writeAndClose(written, {}, true);
    });
}

} // namespace core
