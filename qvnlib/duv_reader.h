#pragma once
// Reading Duv files: the header is read and verified on open, the index is taken from the file or, when
// it is missing or damaged (entries that name overlapping bytes included, so no frame is read twice),
// rebuilt in memory by scanning the frames; frames are then read one by one through the index. Owned by
// its caller; one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/regular_file.h"
#include "qvnlib/duv_buffer.h"

namespace qvnlib {

// The header and index of an opened file; neither changes after opening.
class Reader {
public:
    virtual ~Reader();

    // The verified header, or nullptr before a successful open.
    const Buffer* header() const { return header_.get(); }

    virtual std::uint32_t frameCount() const = 0;
    // The frame if it verifies, otherwise nullptr.
    virtual std::unique_ptr<Buffer> readFrame(std::uint32_t index) = 0;
    // The frame read into `frame`, whose storage is reused: true when it verifies. After false the
    // buffer's contents are unspecified.
    virtual bool readFrame(std::uint32_t index, Buffer& frame) = 0;
    // Frames first .. min(first + count, frameCount) - 1 that verify, in order.
    virtual std::vector<std::unique_ptr<Buffer>> readFrames(std::uint32_t first, std::uint32_t count) = 0;
    virtual std::vector<std::unique_ptr<Buffer>> readAllFrames() = 0;

protected:
    std::unique_ptr<Buffer> header_;
    std::unique_ptr<Buffer> index_;
};

// A reader over an input file, which must be a regular file (a link is followed to one); anything else
// is refused before it is opened for reading. A read that fails leaves the reader failed for its life:
// every later call answers 0, nullptr or an empty list.
class FileReader : public Reader {
public:
    enum OpenResult : int {
        OPENED = 0,
        CANNOT_OPEN = -1,
        BAD_MAGIC = -2,
        BAD_HEADER_SIZE = -3,
        BAD_HEADER = -4,
        INDEX_BEYOND_END = -5,
    };

    int open(const std::string& path);

    std::uint32_t frameCount() const override;
    std::unique_ptr<Buffer> readFrame(std::uint32_t index) override;
    bool readFrame(std::uint32_t index, Buffer& frame) override;
    std::vector<std::unique_ptr<Buffer>> readFrames(std::uint32_t first, std::uint32_t count) override;
    std::vector<std::unique_ptr<Buffer>> readAllFrames() override;

private:
    // False when two entries that name readable bytes of the file overlap (a frame named twice).
    bool entriesAreDisjoint(const duv::DuvIndex& index) const;
    // Builds an index in memory from the frames found one after another between the offsets.
    void scanFrames(std::uint64_t start, std::uint64_t end);
    // Reads the bytes an index entry names into `frame`, unverified; false when the entry's size or
    // place is not sane or the read fails.
    bool readFrameBuffer(const duv::DuvIndexEntry& entry, Buffer& frame);
    // Closes the file after a failed open; the reader is failed from then on.
    void closeFile();
    // Reads count bytes at the offset; false (reader failed) when the file ends before.
    bool readAt(std::uint64_t offset, std::uint8_t* bytes, std::uint64_t count);
    // True when count bytes from the offset lie inside the file.
    bool inside(std::uint64_t offset, std::uint64_t count) const;

    core::FileDescriptor file_;
    std::uint64_t fileSize_ = 0;
    bool failed_ = false;
};

// A reader opened on the path, or nullptr when opening gave anything but 0.
std::unique_ptr<FileReader> createFileReader(const std::string& path);

} // namespace qvnlib
