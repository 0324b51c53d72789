/*
 * FileWriter works as a state machine: open, then a header built and finished (magic and header
 * written), then any number of frames built and finished, each adding an index entry, and close
 * writes the index and patches its place into the header. Each step called in the wrong state
 * returns -1 and changes nothing. writePosition_ counts bytes from the file's start, magic
 * included, and gives every recorded position.
 */
#include "qvnlib/duv_writer.h"

#include <filesystem>

#include "qvnlib/duv_layout.h"

namespace qvnlib {

Writer::~Writer() = default;

FileWriter::~FileWriter() = default;

int FileWriter::open(const std::string& path)
{
    if (state_ != CLOSED) {
        return -1;
    }
    // Truncation drops any longer content the path held, so no old bytes follow the new index.
    file_.open(std::filesystem::path(path), std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file_.is_open()) {
        // Clears the failure flags so they do not carry into a later open of this stream.
        file_.clear();
        return -1;
    }
    writePosition_ = 0;
    firstFrameValue_.reset();
    state_ = OPENED;
    return 0;
}

int FileWriter::createHeaderBuilder()
{
    if (state_ != OPENED) {
        return -1;
    }
    headerBuilder_ = std::make_unique<HeaderBuilder>();
    state_ = BUILDING_HEADER;
    return 0;
}

HeaderBuilder* FileWriter::headerBuilder()
{
    return state_ == BUILDING_HEADER ? headerBuilder_.get() : nullptr;
}

int FileWriter::finishHeader()
{
    if (state_ != BUILDING_HEADER) {
        return -1;
    }
    headerBuilder_->finish();
    // A header the reader refuses would make a file that can never be opened again; refuse it here, so
    // the save fails instead of reporting success.
    if (headerBuilder_->size() > duv_layout::MAX_HEADER_SIZE) {
        // The state stays BUILDING_HEADER, so every later step, close included, returns -1.
        return -1;
    }
    write(reinterpret_cast<const std::uint8_t*>(imageFileMagic.data()),
          static_cast<std::uint32_t>(imageFileMagic.size()));
    write(headerBuilder_->data(), headerBuilder_->size());
    indexBuilder_ = std::make_unique<IndexBuilder>();
    state_ = WRITTEN;
    return 0;
}

int FileWriter::createFrameBuilder()
{
    if (state_ != WRITTEN) {
        return -1;
    }
    frameBuilder_ = std::make_unique<FrameBuilder>();
    state_ = BUILDING_FRAME;
    return 0;
}

FrameBuilder* FileWriter::frameBuilder()
{
    return state_ == BUILDING_FRAME ? frameBuilder_.get() : nullptr;
}

int FileWriter::finishFrame()
{
    if (state_ != BUILDING_FRAME) {
        return -1;
    }
    frameBuilder_->finish();
    // Recorded before the write, which advances writePosition_: with a 4-byte magic and a 300-byte
    // header, the first entry's position is 304.
    recordFramePosition();
    write(frameBuilder_->data(), frameBuilder_->size());
    frameBuilder_.reset();
    state_ = WRITTEN;
    return 0;
}

int FileWriter::recordFramePosition()
{
    if (state_ != BUILDING_FRAME) {
        return -1;
    }
    const std::uint64_t value = frameBuilder_->frameValue();
    if (!firstFrameValue_) {
        firstFrameValue_ = value;
    }
    indexBuilder_->addEntry(writePosition_, frameBuilder_->size(),
                            static_cast<std::uint32_t>(value - *firstFrameValue_), duv_layout::INDEX_ENTRY_CODE);
    return 0;
}

int FileWriter::close()
{
    if (state_ != WRITTEN) {
        return -1;
    }
    indexBuilder_->finish();
    // Also before the write, so the location names the index's first byte.
    recordIndexPosition();
    write(indexBuilder_->data(), indexBuilder_->size());
    // The header keeps its length (every field is present), so rewriting it in place is safe.
    file_.seekp(static_cast<std::streamoff>(duv_layout::HEADER_OFFSET));
    write(headerBuilder_->data(), headerBuilder_->size());
    indexBuilder_.reset();
    headerBuilder_.reset();
    file_.close();
    // Checked after close, so a failed earlier write or a failed flush both give -1.
    const bool failed = file_.fail();
    file_.clear();
    state_ = CLOSED;
    return failed ? -1 : 0;
}

int FileWriter::recordIndexPosition()
{
    if (state_ != WRITTEN) {
        return -1;
    }
    headerBuilder_->setIndexLocation(writePosition_, indexBuilder_->size());
    return 0;
}

void FileWriter::write(const std::uint8_t* bytes, std::uint32_t count)
{
    file_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    writePosition_ += count;
}

std::unique_ptr<FileWriter> createFileWriter(const std::string& path)
{
    auto writer = std::make_unique<FileWriter>();
    if (writer->open(path) != 0) {
        return nullptr;
    }
    return writer;
}

} // namespace qvnlib
