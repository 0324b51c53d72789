#include "core/atomic_file_write.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/format.h"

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

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents)
{
    if (path.empty()) {
        return false;
    }
    fs::path target(path);
    std::error_code error;
    if (fs::is_symlink(target, error)) {
        // Replace the file the link points to, not the link itself.
        fs::path resolved = fs::canonical(target, error);
        if (error) {
            return writeInPlace(target, contents);
        }
        target = std::move(resolved);
    }

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return writeInPlace(target, contents);
    }
    if (exists) {
        // Whoever may not write the file itself may not replace it either.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) {
            return false;
        }
        ::close(probe);
    }

    fs::path temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
        return false;
    }
    bool ok = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    ok = writeAndClose(fd, contents, true) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace core
