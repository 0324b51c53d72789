#include "core/base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Bytes added at a time when a file turns out longer than it was when opened.
constexpr std::size_t GROWTH_STEP = 64 * 1024;

RegularFileOutcome openFailure(int error)
{
    return error == ENOENT || error == ENOTDIR ? RegularFileOutcome::NOT_FOUND : RegularFileOutcome::CANNOT_OPEN;
}

} // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        FileDescriptor old(std::exchange(descriptor_, other.release()));
    }
    return *this;
}

FileDescriptor::~FileDescriptor()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int FileDescriptor::release()
{
    return std::exchange(descriptor_, -1);
}

RegularFile openRegularFile(const std::string& path)
{
    RegularFile file;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        file.outcome = openFailure(errno);
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.outcome = RegularFileOutcome::NOT_REGULAR;
        return file;
    }
    // Without waiting: a pipe put in the file's place since the check opens at once and is refused below.
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (descriptor.get() < 0) {
        file.outcome = openFailure(errno);
        return file;
    }
    if (::fstat(descriptor.get(), &status) != 0) {
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.outcome = RegularFileOutcome::NOT_REGULAR;
        return file;
    }
    // A regular file never makes a read wait; the flag goes so that whoever gets the descriptor (a
    // library among them) sees a plain one.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return file;
    }
    file.outcome = RegularFileOutcome::OK;
    file.descriptor = std::move(descriptor);
    file.size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

template <typename Bytes>
RegularFileOutcome readRegularFile(const std::string& path, std::size_t limit, Bytes& bytes)
{
    bytes.clear();
    const RegularFile file = openRegularFile(path);
    if (file.outcome != RegularFileOutcome::OK) {
        return file.outcome;
    }
    if (file.size > limit) {
        return RegularFileOutcome::TOO_LARGE;
    }
    // One byte past the size, so a file that holds what it reported ends without the buffer growing.
    const std::size_t pastLimit = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(file.size) + 1, pastLimit));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) {
                bytes.clear();
                return RegularFileOutcome::TOO_LARGE;
            }
            bytes.resize(filled + std::min(GROWTH_STEP, pastLimit - filled));
        }
        const ssize_t read = ::read(file.descriptor.get(), bytes.data() + filled, bytes.size() - filled);
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            bytes.clear();
            return RegularFileOutcome::READ_FAILED;
        }
        if (read == 0) {
            break;
        }
        filled += static_cast<std::size_t>(read);
    }
    bytes.resize(filled);
    return RegularFileOutcome::OK;
}

template RegularFileOutcome readRegularFile<std::string>(const std::string&, std::size_t, std::string&);
template RegularFileOutcome readRegularFile<std::vector<std::uint8_t>>(const std::string&, std::size_t,
                                                                        std::vector<std::uint8_t>&);

} // namespace core
