#pragma once
// Opening and reading a file a caller names, only when it is a regular file (a link is followed to
// one). A device may never end and a pipe blocks whoever opens it for reading until a writer comes, so
// either is refused from its status before anything opens it; the opened file is checked again, so one
// put in its place meanwhile is refused as well and never waited on.

#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

// An open file descriptor, closed when the handle goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return descriptor_; }
    // Hands the descriptor to a new owner, who closes it.
    int release();

private:
    int descriptor_ = -1;
};

enum class RegularFileOutcome {
    OK,
    NOT_FOUND,   // nothing of that name, or a link that leads nowhere
    NOT_REGULAR, // a folder, a device, a pipe or a socket
    CANNOT_OPEN, // the open failed for another reason (permissions, ...)
    TOO_LARGE,   // more bytes than the caller takes
    READ_FAILED,
};

struct RegularFile {
    RegularFileOutcome outcome = RegularFileOutcome::CANNOT_OPEN;
    FileDescriptor descriptor; // open for reading, in blocking mode, when the outcome is OK
    std::uint64_t size = 0;    // as the opened file reported it
};

RegularFile openRegularFile(const std::string& path);

// The whole regular file into `bytes` (std::string or std::vector<std::uint8_t>) when it holds at most
// `limit` bytes, else `bytes` is left empty. The size is checked before a byte is read, and reading
// stops one byte past the limit, so a file that grows meanwhile is refused the same way.
template <typename Bytes>
RegularFileOutcome readRegularFile(const std::string& path, std::size_t limit, Bytes& bytes);

} // namespace core
