#include "qvnlib/duv_reader.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <unistd.h>

#include "qvnlib/duv_builders.h"
#include "qvnlib/duv_layout.h"

namespace qvnlib {

namespace {


// A buffer of this length (size field included) is worth reading: it can hold a root and stays within
// what the format ever writes.
bool isSaneBufferLength(std::uint64_t length)
{
    return length >= duv_layout::MIN_BUFFER_LENGTH && length <= duv_layout::MAX_BUFFER_LENGTH;
}

} // namespace

Reader::~Reader() = default;

bool FileReader::inside(std::uint64_t offset, std::uint64_t count) const
{
    return offset <= fileSize_ && count <= fileSize_ - offset;
}

bool FileReader::readAt(std::uint64_t offset, std::uint8_t* bytes, std::uint64_t count)
{
    while (!failed_ && count > 0) {
        const ssize_t read = ::pread(file_.get(), bytes, count, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            failed_ = true;
            break;
        }
        bytes += read;
        count -= static_cast<std::uint64_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
    return !failed_;
}

void FileReader::closeFile()
{
    file_ = core::FileDescriptor{};
    failed_ = true;
}

int FileReader::open(const std::string& path)
{
    core::RegularFile file = core::openRegularFile(path);
    if (file.outcome != core::RegularFileOutcome::OK) {
        return CANNOT_OPEN;
    }
    file_ = std::move(file.descriptor);
    fileSize_ = file.size;
    failed_ = false;

    std::uint8_t magic[imageFileMagic.size()] = {};
    if (!readAt(0, magic, sizeof magic) ||
        !std::equal(imageFileMagic.begin(), imageFileMagic.end(), magic,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
        return BAD_MAGIC;
    }

    std::uint8_t sizeField[duv_layout::SIZE_FIELD_LENGTH] = {};
    const std::uint32_t headerSize =
        readAt(duv_layout::HEADER_OFFSET, sizeField, sizeof sizeField) ? duv_layout::readSizeField(sizeField) : 0;
    const std::uint64_t headerLength = std::uint64_t{headerSize} + duv_layout::SIZE_FIELD_LENGTH;
    if (headerSize == 0 || headerSize > duv_layout::MAX_HEADER_SIZE ||
        !inside(duv_layout::HEADER_OFFSET, headerLength)) {
        closeFile();
        return BAD_HEADER_SIZE;
    }

    header_ = std::make_unique<Buffer>();
    if (!readAt(duv_layout::HEADER_OFFSET, header_->prepare(static_cast<std::uint32_t>(headerLength)), headerLength) ||
        header_->verifyAsHeader() != 0) {
        header_.reset();
        closeFile();
        return BAD_HEADER;
    }

    const std::uint64_t framesStart = duv_layout::HEADER_OFFSET + headerLength;
    std::uint64_t framesEnd = fileSize_;
    const auto* location = header_->asHeader()->index_location();
    if (location != nullptr && location->position() != 0) {
        const std::uint64_t position = location->position();
        const std::uint32_t size = location->size();
        if (!inside(position, size)) {
            return INDEX_BEYOND_END;
        }
        // The index follows the last frame. Were the scan to go on into it, an unusable index would
        // pass for one more frame (an index verifies as a frame), so it stops there.
        if (position >= framesStart) {
            framesEnd = position;
        }
        // A size no index can have is a damaged index: recovered by scanning like any other.
        if (isSaneBufferLength(size)) {
            index_ = std::make_unique<Buffer>();
            if (!readAt(position, index_->prepare(size), size) || index_->verifyAsIndex() != 0 ||
                !entriesAreDisjoint(*index_->asIndex())) {
                index_.reset();
            }
        }
    }
    if (!index_) {
        scanFrames(framesStart, framesEnd);
    }
    return OPENED;
}

bool FileReader::entriesAreDisjoint(const duv::DuvIndex& index) const
{
    const auto* entries = index.entries();
    if (entries == nullptr) {
        return true;
    }
    // Entries that name no readable frame are refused one by one when read; only the others can
    // overlap. Frames written one after another never do, so an overlap is a damaged index.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    spans.reserve(entries->size());
    for (const auto* entry : *entries) {
        if (isSaneBufferLength(entry->size()) && inside(entry->position(), entry->size())) {
            spans.emplace_back(entry->position(), entry->position() + entry->size());
        }
    }
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) {
            return false;
        }
    }
    return true;
}

void FileReader::scanFrames(std::uint64_t start, std::uint64_t end)
{
    IndexBuilder builder;
    std::uint64_t offset = start;
    std::uint64_t firstValue = 0;
    bool first = true;
    // One buffer serves every frame of the scan.
    Buffer frame;
    // Stops at the first frame that is cut short or damaged; the frames before it stay readable. Every
    // size field and frame is checked to lie inside the range before it is read, so a file cut inside a
    // size field does not leave the reader failed.
    while (offset <= end && duv_layout::SIZE_FIELD_LENGTH <= end - offset) {
        std::uint8_t sizeField[duv_layout::SIZE_FIELD_LENGTH] = {};
        if (!readAt(offset, sizeField, sizeof sizeField)) {
            break;
        }
        const std::uint32_t frameSize = duv_layout::readSizeField(sizeField);
        if (frameSize == 0 || frameSize > duv_layout::MAX_FRAME_SIZE) {
            break;
        }
        const std::uint32_t length = frameSize + duv_layout::SIZE_FIELD_LENGTH;
        if (length > end - offset) {
            break;
        }
        if (!readAt(offset, frame.prepare(length), length)) {
            break;
        }
        if (frame.verifyAsFrame() != 0) {
            break;
        }
        const auto* frameValue = frame.asFrame()->frame_value();
        const std::uint64_t value = frameValue != nullptr ? frameValue->value() : 0;
        if (first) {
            firstValue = value;
            first = false;
        }
        builder.addEntry(offset, length, static_cast<std::uint32_t>(value - firstValue),
                         duv_layout::INDEX_ENTRY_CODE);
        offset += length;
    }
    builder.finish();
    index_ = std::make_unique<Buffer>(std::span(builder.data(), builder.size()));
}

std::uint32_t FileReader::frameCount() const
{
    if (failed_ || !index_) {
        return 0;
    }
    const auto* entries = index_->asIndex()->entries();
    return entries != nullptr ? entries->size() : 0;
}

bool FileReader::readFrameBuffer(const duv::DuvIndexEntry& entry, Buffer& frame)
{
    // The entry comes from the file: its size and place are checked before anything is allocated.
    if (!isSaneBufferLength(entry.size()) || !inside(entry.position(), entry.size())) {
        return false;
    }
    return readAt(entry.position(), frame.prepare(entry.size()), entry.size());
}

bool FileReader::readFrame(std::uint32_t index, Buffer& frame)
{
    if (index >= frameCount()) {
        return false;
    }
    return readFrameBuffer(*index_->asIndex()->entries()->Get(index), frame) && frame.verifyAsFrame() == 0;
}

std::unique_ptr<Buffer> FileReader::readFrame(std::uint32_t index)
{
    auto frame = std::make_unique<Buffer>();
    if (!readFrame(index, *frame)) {
        return nullptr;
    }
    return frame;
}

std::vector<std::unique_ptr<Buffer>> FileReader::readFrames(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::unique_ptr<Buffer>> frames;
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{first} + count, frameCount());
    for (std::uint64_t i = first; i < end && !failed_; ++i) {
        if (auto frame = readFrame(static_cast<std::uint32_t>(i))) {
            frames.push_back(std::move(frame));
        }
    }
    return frames;
}

std::vector<std::unique_ptr<Buffer>> FileReader::readAllFrames()
{
    return readFrames(0, frameCount());
}

std::unique_ptr<FileReader> createFileReader(const std::string& path)
{
    auto reader = std::make_unique<FileReader>();
    if (reader->open(path) != FileReader::OPENED) {
        return nullptr;
    }
    return reader;
}

} // namespace qvnlib
