#pragma once
// Writing Duv files: a state machine that writes the magic and header, then frame after frame, and on
// close the index and the header again with the index's location. Owned by its caller; one thread at a
// time.

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "qvnlib/duv_builders.h"

namespace qvnlib {

// The builders of one file and the writer's state. Every operation called in another state than the
// one it needs returns -1 and changes nothing.
class Writer {
public:
    enum State : int {
        CLOSED = 0,
        OPENED = 1,
        BUILDING_HEADER = 2,
        BUILDING_FRAME = 3,
        WRITTEN = 4, // header or frame written
    };

    virtual ~Writer();

    virtual int finishHeader() = 0;
    virtual int finishFrame() = 0;
    virtual int close() = 0;

    int state() const { return state_; }

protected:
    // Steps of finishFrame and close.
    virtual int recordFramePosition() = 0;
    virtual int recordIndexPosition() = 0;

    std::unique_ptr<HeaderBuilder> headerBuilder_;
    std::unique_ptr<FrameBuilder> frameBuilder_;
    std::unique_ptr<IndexBuilder> indexBuilder_;
    int state_ = CLOSED;
};

// A writer over an output file. Destroying it before close leaves the file without index and with
// index position 0 in its header; readers recover such a file by scanning its frames.
class FileWriter : public Writer {
public:
    ~FileWriter() override;

    // Creates or replaces the file. -1 when it cannot be opened (the state stays closed).
    int open(const std::string& path);
    int createHeaderBuilder();
    // The header builder while building the header, otherwise nullptr.
    HeaderBuilder* headerBuilder();
    int finishHeader() override;
    int createFrameBuilder();
    // The frame builder while building a frame, otherwise nullptr.
    FrameBuilder* frameBuilder();
    int finishFrame() override;
    // Writes the index and patches the header. -1 as well when any write since opening, or closing the
    // file, failed: the file is then incomplete.
    int close() override;

protected:
    int recordFramePosition() override;
    int recordIndexPosition() override;

private:
    void write(const std::uint8_t* bytes, std::uint32_t count);

    std::ofstream file_;
    std::uint64_t writePosition_ = 0;
    std::optional<std::uint64_t> firstFrameValue_;
};

// A writer opened on the path, or nullptr when the file cannot be opened.
std::unique_ptr<FileWriter> createFileWriter(const std::string& path);

} // namespace qvnlib
