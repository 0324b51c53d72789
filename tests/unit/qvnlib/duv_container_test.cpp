/*
 * Tests the DUV container written by FileWriter and read by FileReader. A file is a 3-byte magic,
 * a size-prefixed header, size-prefixed frames and a trailing index; the header holds the index
 * position and size. The helpers write small files, then patch the bytes: layoutOf decodes the
 * header, frameOffset walks the frames, and replaceIndex with patchIndexLocation rebuilds the
 * index and points the header at it. frameData derives each frame's bytes from its number, so any
 * frame read back shows which frame it is. The tests cover the writer's state rules, the layout it
 * writes, the reader's open codes and its recovery from damaged frames and indices.
 */
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/duv_layout.h"
#include "qvnlib/duv_reader.h"
#include "qvnlib/duv_writer.h"
#include "qvnlib/image_files.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/fuzz_findings.h"
#include "support/temporary_directory.h"

namespace {

using qvnlib::Buffer;
using qvnlib::FileReader;
using qvnlib::FileWriter;
using qvnlib::Writer;
using qvnlib::duv_layout::readSizeField;
using testing_support::readFileBytes;
using testing_support::TemporaryDirectory;
using testing_support::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

// Frame i carries i + 5 data bytes starting at 10 * i, so frames are told apart by their content.
Bytes frameData(int i)
{
    // Frame 0 has 5 bytes {0..4}; frame 2 has 7 bytes {20..26}.
    Bytes data(static_cast<std::size_t>(i) + 5);
    for (std::size_t k = 0; k < data.size(); ++k) {
        data[k] = static_cast<std::uint8_t>(10 * i + static_cast<int>(k));
    }
    return data;
}

Bytes dataOf(const Buffer& frame)
{
    const auto* data = frame.asFrame()->data();
    // A frame without data compares as empty rather than failing.
    return data ? Bytes(data->begin(), data->end()) : Bytes{};
}

// A file with a small header and the frames; the writer is destroyed without closing unless `close`.
void writeDuvFile(const std::string& path, int frames, bool close = true)
{
    auto writer = qvnlib::createFileWriter(path);
    ASSERT_TRUE(writer);
    ASSERT_EQ(writer->createHeaderBuilder(), 0);
    writer->headerBuilder()->addSensor("sensor", {1, 2, 3});
    writer->headerBuilder()->addCodes(0, 1);
    ASSERT_EQ(writer->finishHeader(), 0);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(writer->createFrameBuilder(), 0);
        const auto data = frameData(i);
        writer->frameBuilder()->addFormat(static_cast<std::uint32_t>(i) + 1, 1, 2, 1, 1);
        writer->frameBuilder()->addData(data.data(), data.size());
        ASSERT_EQ(writer->finishFrame(), 0);
    }
    // An unclosed writer leaves index position 0 in the header, which the recovery tests rely on.
    if (close) {
        ASSERT_EQ(writer->close(), 0);
        EXPECT_EQ(writer->state(), Writer::CLOSED);
    }
}

struct Layout {
    std::uint32_t headerSize = 0;
    std::uint64_t indexPosition = 0;
    std::uint32_t indexSize = 0;
};

Layout layoutOf(const Bytes& file)
{
    Layout layout;
    // The 4-byte header size field follows the 3-byte magic.
    layout.headerSize = readSizeField(&file[3]);
    // The header buffer starts at the size field, so it is headerSize + 4 bytes long, as the
    // reader's header() also reports.
    const Buffer header(Bytes(file.begin() + 3, file.begin() + 7 + layout.headerSize));
    EXPECT_EQ(header.verifyAsHeader(), 0);
    layout.indexPosition = header.asHeader()->index_location()->position();
    layout.indexSize = header.asHeader()->index_location()->size();
    return layout;
}

// Rewrites the index location in a file's header (the header keeps its length).
void patchIndexLocation(Bytes& file, std::uint64_t position, std::uint32_t size)
{
    const std::uint32_t headerSize = readSizeField(&file[3]);
    Bytes header(file.begin() + 3, file.begin() + 7 + headerSize);
    // Works on a copy of the header bytes. Only fixed-size fields change, so the header keeps its
    // length and is copied back at the same offset.
    auto* location = flatbuffers::GetMutableSizePrefixedRoot<qvnlib::duv::DuvHeader>(header.data())
                         ->mutable_index_location();
    location->mutate_position(position);
    location->mutate_size(size);
    std::copy(header.begin(), header.end(), file.begin() + 3);
}

// Offset of frame i's size field, found by walking the frames from the header on.
std::size_t frameOffset(const Bytes& file, int i)
{
    // Frames start right after the header, at 7 + headerSize.
    std::size_t offset = 7 + readSizeField(&file[3]);
    for (int k = 0; k < i; ++k) {
        // Each frame takes its size field's value plus the 4 bytes of the field itself.
        offset += readSizeField(&file[offset]) + 4;
    }
    return offset;
}

void putU32(Bytes& file, std::size_t offset, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k) {
        // Little-endian, low byte first.
        file[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

using IndexEntry = std::pair<std::uint64_t, std::uint32_t>; // position and size of one index entry

// The index entry that names frame i.
IndexEntry entryOf(const Bytes& file, int i)
{
    const std::size_t offset = frameOffset(file, i);
    // The entry size includes the 4-byte size field, as the writer's index entries do.
    return {offset, readSizeField(&file[offset]) + 4};
}

// Replaces a closed file's index by one of the entries given.
void replaceIndex(Bytes& file, const std::vector<IndexEntry>& entries)
{
    // Needs a closed file: an unclosed one has index position 0, and the resize below would empty
    // it.
    const auto layout = layoutOf(file);
    qvnlib::IndexBuilder builder;
    for (const auto& [position, size] : entries) {
        // The last two arguments match what the writer's entries carry, code 1 and relative value
        // 0.
        builder.addEntry(position, size, 0, 1);
    }
    builder.finish();
    // The old index is cut off and the new one appended at the same position, so the header only
    // needs its size changed.
    file.resize(layout.indexPosition);
    file.insert(file.end(), builder.data(), builder.data() + builder.size());
    patchIndexLocation(file, layout.indexPosition, builder.size());
}

TEST(DuvWriterTest, RefusesEveryOperationOutsideItsStateAndChangesNothing)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("states.duv");
    // Drives a new writer into the state along the only legal road.
    const auto writerIn = [&](Writer::State state) {
        auto writer = std::make_unique<FileWriter>();
        const std::vector<std::function<int()>> road{
            [&] { return writer->open(path); },
            [&] { return writer->createHeaderBuilder(); },
            [&] { return writer->finishHeader(); },
            [&] { return writer->createFrameBuilder(); },
        };
        const std::vector<Writer::State> reached{Writer::OPENED, Writer::BUILDING_HEADER, Writer::WRITTEN,
                                                 Writer::BUILDING_FRAME};
        for (std::size_t step = 0; writer->state() != state; ++step) {
            EXPECT_EQ(road.at(step)(), 0);
            // Each step must land in the expected state, so a broken road fails here rather than
            // in the checks below.
            EXPECT_EQ(writer->state(), reached.at(step));
        }
        return writer;
    };
    struct Operation {
        const char* name;
        Writer::State needs;
        std::function<int(FileWriter&)> call;
    };
    const std::vector<Operation> operations{
        {"open", Writer::CLOSED, [&](FileWriter& w) { return w.open(path); }},
        {"createHeaderBuilder", Writer::OPENED, [](FileWriter& w) { return w.createHeaderBuilder(); }},
        {"headerBuilder", Writer::BUILDING_HEADER, [](FileWriter& w) { return w.headerBuilder() ? 0 : -1; }},
        {"finishHeader", Writer::BUILDING_HEADER, [](FileWriter& w) { return w.finishHeader(); }},
        {"createFrameBuilder", Writer::WRITTEN, [](FileWriter& w) { return w.createFrameBuilder(); }},
        {"frameBuilder", Writer::BUILDING_FRAME, [](FileWriter& w) { return w.frameBuilder() ? 0 : -1; }},
        {"finishFrame", Writer::BUILDING_FRAME, [](FileWriter& w) { return w.finishFrame(); }},
        {"close", Writer::WRITTEN, [](FileWriter& w) { return w.close(); }},
    };
    for (const auto state : {Writer::CLOSED, Writer::OPENED, Writer::BUILDING_HEADER, Writer::WRITTEN,
                             Writer::BUILDING_FRAME}) {
        for (const auto& operation : operations) {
            // Each operation is tried in every state except the one state where it is allowed.
            if (operation.needs == state) {
                continue;
            }
            auto writer = writerIn(state);
            // A refused call returns -1 and leaves the state unchanged.
            EXPECT_EQ(operation.call(*writer), -1) << operation.name << " in state " << state;
            EXPECT_EQ(writer->state(), state) << operation.name << " in state " << state;
        }
    }
}

TEST(DuvWriterTest, ThreeFramesReadBackInOrderThroughAnIndexThatPointsAtTheirSizeFields)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("three.duv");
    writeDuvFile(path, 3);
    const auto file = readFileBytes(path);
    ASSERT_GT(file.size(), 7u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "QVF");

    // The header was rewritten in place with the index location: the frames still start right after
    // it, and the index follows the last frame up to the end of the file.
    const auto layout = layoutOf(file);
    // The index ends exactly at the end of the file.
    EXPECT_EQ(layout.indexPosition + layout.indexSize, file.size());
    const Buffer index(Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout.indexPosition), file.end()));
    ASSERT_EQ(index.verifyAsIndex(), 0);
    const auto* entries = index.asIndex()->entries();
    ASSERT_EQ(entries->size(), 3u);
    // Entries must tile the frames contiguously from the first frame up to the index.
    std::uint64_t expected = 7 + layout.headerSize;
    for (const auto* entry : *entries) {
        EXPECT_EQ(entry->position(), expected);
        EXPECT_EQ(entry->size(), readSizeField(&file[expected]) + 4);
        EXPECT_EQ(entry->code(), 1u);
        EXPECT_EQ(entry->relative_value(), 0u);
        expected += entry->size();
    }
    EXPECT_EQ(expected, layout.indexPosition);

    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    // The header buffer includes its 4-byte size prefix.
    EXPECT_EQ(reader->header()->size(), layout.headerSize + 4);
    EXPECT_EQ(reader->header()->asHeader()->sensor()->name()->str(), "sensor");
    ASSERT_EQ(reader->frameCount(), 3u);
    const auto frames = reader->readAllFrames();
    ASSERT_EQ(frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dataOf(*frames[i]), frameData(i));
        EXPECT_EQ(frames[i]->asFrame()->format()->width(), static_cast<std::uint32_t>(i) + 1);
    }
}

TEST(DuvWriterTest, FileClosedRightAfterItsHeaderHasNoFrames)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("empty.duv");
    writeDuvFile(path, 0);
    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    // Even with no frames, close writes an index, so its position is nonzero.
    EXPECT_NE(layoutOf(readFileBytes(path)).indexPosition, 0u);
    EXPECT_EQ(reader->frameCount(), 0u);
    EXPECT_TRUE(reader->readAllFrames().empty());
}

TEST(DuvWriterTest, CloseReportsAFailedWrite)
{
    // Writes to /dev/full fail once they reach the device.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    auto writer = qvnlib::createFileWriter("/dev/full");
    ASSERT_TRUE(writer);
    ASSERT_EQ(writer->createHeaderBuilder(), 0);
    ASSERT_EQ(writer->finishHeader(), 0);
    ASSERT_EQ(writer->createFrameBuilder(), 0);
    const Bytes data(100000, 7);
    writer->frameBuilder()->addData(data.data(), data.size());
    // finishFrame succeeded, so the failure only shows when close writes out the data.
    ASSERT_EQ(writer->finishFrame(), 0);
    EXPECT_EQ(writer->close(), -1);
    // The writer ends CLOSED even after a failed close.
    EXPECT_EQ(writer->state(), Writer::CLOSED);
}

TEST(DuvReaderTest, OpenCodesAndRecoveryOfDamagedFiles)
{
    struct Case {
        const char* name;
        bool closed;
        std::function<void(Bytes&)> damage;
        int open;
        std::uint32_t frames;
    };
    // Each case damages a copy of a closed or an unclosed three-frame file. An index that cannot
    // be used falls back to scanning the frames. An index that claims to reach beyond the file, or
    // a bad magic or header, refuses the open.
    const std::vector<Case> cases{
        {"intact", true, [](Bytes&) {}, FileReader::OPENED, 3},
        {"writer never closed: index position 0, frames scanned", false, [](Bytes&) {}, FileReader::OPENED, 3},
        {"last frame cut short", false, [&](Bytes& f) { f.resize(f.size() - 3); }, FileReader::OPENED, 2},
        {"cut inside the last frame's size field", false, [&](Bytes& f) { f.resize(frameOffset(f, 2) + 2); },
         FileReader::OPENED, 2},
        {"damaged index bytes", true,
         [](Bytes& f) { putU32(f, layoutOf(f).indexPosition + 4, 0xFFFFFF); }, FileReader::OPENED, 3},
        // An index naming the same bytes twice would have a reader load them twice: damaged.
        {"index names a frame twice", true,
         [](Bytes& f) { replaceIndex(f, {entryOf(f, 0), entryOf(f, 0), entryOf(f, 1), entryOf(f, 2)}); },
         FileReader::OPENED, 3},
        {"index entry starts inside another frame", true,
         [](Bytes& f) {
             replaceIndex(f, {entryOf(f, 0), entryOf(f, 1), {entryOf(f, 1).first + 4, 8}, entryOf(f, 2)});
         },
         FileReader::OPENED, 3},
        {"index size too small to be an index", true,
         [](Bytes& f) { patchIndexLocation(f, layoutOf(f).indexPosition, 4); }, FileReader::OPENED, 3},
        {"index beyond the end", true, [](Bytes& f) { patchIndexLocation(f, f.size() - 8, 9); },
         FileReader::INDEX_BEYOND_END, 0},
        {"index position plus size wraps around", true,
         [](Bytes& f) { patchIndexLocation(f, std::numeric_limits<std::uint64_t>::max() - 10, 100); },
         FileReader::INDEX_BEYOND_END, 0},
        {"other magic", true, [](Bytes& f) { f[2] = 'G'; }, FileReader::BAD_MAGIC, 0},
        {"shorter than the magic", true, [](Bytes& f) { f.resize(2); }, FileReader::BAD_MAGIC, 0},
        {"header size 0", true, [](Bytes& f) { putU32(f, 3, 0); }, FileReader::BAD_HEADER_SIZE, 0},
        {"header size 1020", true, [](Bytes& f) { putU32(f, 3, 1020); }, FileReader::BAD_HEADER_SIZE, 0},
        {"header longer than the file", true, [](Bytes& f) { f.resize(7 + readSizeField(&f[3]) - 1); },
         FileReader::BAD_HEADER_SIZE, 0},
        {"header root outside its buffer", true, [](Bytes& f) { putU32(f, 7, 0xFFFF); },
         FileReader::BAD_HEADER, 0},
    };
    const TemporaryDirectory dir;
    const auto closedPath = dir.file("closed.duv");
    const auto openPath = dir.file("open.duv");
    writeDuvFile(closedPath, 3, true);
    writeDuvFile(openPath, 3, false);
    ASSERT_EQ(layoutOf(readFileBytes(openPath)).indexPosition, 0u);
    for (const auto& c : cases) {
        auto file = readFileBytes(c.closed ? closedPath : openPath);
        c.damage(file);
        // Every case overwrites the same path, so no earlier case's bytes remain.
        const auto path = dir.file("case.duv");
        writeFileBytes(path, file);
        FileReader reader;
        EXPECT_EQ(reader.open(path), c.open) << c.name;
        if (c.open == FileReader::OPENED) {
            EXPECT_EQ(reader.frameCount(), c.frames) << c.name;
            const auto frames = reader.readAllFrames();
            ASSERT_EQ(frames.size(), c.frames) << c.name;
            for (std::uint32_t i = 0; i < c.frames; ++i) {
                EXPECT_EQ(dataOf(*frames[i]), frameData(static_cast<int>(i))) << c.name;
            }
        } else {
            // createFileReader gives no reader whenever open returns something other than OPENED.
            EXPECT_FALSE(qvnlib::createFileReader(path)) << c.name;
        }
    }
    EXPECT_FALSE(qvnlib::createFileReader(dir.file("missing.duv")));
    EXPECT_EQ(FileReader().open(dir.file("missing.duv")), FileReader::CANNOT_OPEN);
}

TEST(DuvReaderTest, DamagedFrameInAnIndexedFileIsLeftOutAndTheOthersStayReadable)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("damaged.duv");
    writeDuvFile(path, 3);
    auto file = readFileBytes(path);
    putU32(file, frameOffset(file, 1) + 4, 0xFFFFFF); // the second frame's root offset
    writeFileBytes(path, file);

    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    // The count comes from the index, so it still includes the damaged frame.
    EXPECT_EQ(reader->frameCount(), 3u);
    EXPECT_FALSE(reader->readFrame(1));
    // readAllFrames skips the unreadable frame instead of stopping there, keeping frames 0 and 2
    // in order.
    const auto frames = reader->readAllFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(dataOf(*frames[0]), frameData(0));
    EXPECT_EQ(dataOf(*frames[1]), frameData(2));
    ASSERT_TRUE(reader->readFrame(2));
    EXPECT_EQ(dataOf(*reader->readFrame(2)), frameData(2));

    // One buffer for every read: a frame read after a larger or a damaged one holds its own bytes only.
    Buffer frame;
    const struct {
        std::uint32_t index;
        bool readable;
    } reads[] = {{2, true}, {0, true}, {1, false}, {0, true}, {3, false}, {2, true}};
    for (const auto& r : reads) {
        ASSERT_EQ(reader->readFrame(r.index, frame), r.readable) << r.index;
        if (r.readable) {
            // The buffer's size is the frame's size plus its 4-byte field, with nothing left over
            // from a previous read.
            EXPECT_EQ(frame.size(), entryOf(file, static_cast<int>(r.index)).second) << r.index;
            EXPECT_EQ(dataOf(frame), frameData(static_cast<int>(r.index))) << r.index;
        }
    }
}

TEST(DuvReaderTest, ReadFramesClampsItsRangeToTheFrameCount)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("seven.duv");
    writeDuvFile(path, 7);
    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    constexpr auto MAX = std::numeric_limits<std::uint32_t>::max();
    const struct {
        std::uint32_t first;
        std::uint32_t count;
        std::vector<int> frames;
    } cases[] = {
        {5, 10, {5, 6}}, {0, 3, {0, 1, 2}}, {6, 1, {6}}, {7, 1, {}},
        {3, 0, {}}, {2, MAX, {2, 3, 4, 5, 6}}, {MAX, MAX, {}},
    };
    for (const auto& c : cases) {
        // first + count is clamped to 7 without overflow. {MAX, MAX} and {7, 1} return nothing.
        const auto frames = reader->readFrames(c.first, c.count);
        ASSERT_EQ(frames.size(), c.frames.size()) << c.first << "+" << c.count;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(dataOf(*frames[i]), frameData(c.frames[i])) << c.first << "+" << c.count;
        }
    }
    EXPECT_FALSE(reader->readFrame(7));
    EXPECT_EQ(dataOf(*reader->readFrame(6)), frameData(6));
}

TEST(DuvReaderTest, IndexEntriesOfNoSaneSizeOrPlaceAreRefusedWithoutSpoilingTheReader)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("entries.duv");
    writeDuvFile(path, 2);
    auto file = readFileBytes(path);
    // The good entries are read from this copy before the file is rebuilt below.
    const auto layout = layoutOf(file);
    const Buffer index(Bytes(file.begin() + static_cast<std::ptrdiff_t>(layout.indexPosition), file.end()));
    const auto* good0 = index.asIndex()->entries()->Get(0);
    const auto* good1 = index.asIndex()->entries()->Get(1);

    // Replaces the index by one whose middle entries name impossible frames.
    qvnlib::IndexBuilder builder;
    builder.addEntry(good0->position(), good0->size(), 0, 1);
    builder.addEntry(good0->position(), 0x7FFFFFFF, 0, 1);                                  // 2 GiB
    builder.addEntry(file.size() + 100, good0->size(), 0, 1);                               // past the end
    builder.addEntry(std::numeric_limits<std::uint64_t>::max() - 2, 100, 0, 1);             // wraps around
    builder.addEntry(good0->position(), 4, 0, 1);                                           // no room for a root
    builder.addEntry(good1->position(), good1->size(), 0, 1);
    builder.finish();
    file.resize(layout.indexPosition);
    file.insert(file.end(), builder.data(), builder.data() + builder.size());
    patchIndexLocation(file, layout.indexPosition, builder.size());
    writeFileBytes(path, file);

    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    // All six entries count as frames, though only the first and last can be read.
    ASSERT_EQ(reader->frameCount(), 6u);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        EXPECT_FALSE(reader->readFrame(i)) << i;
    }
    ASSERT_TRUE(reader->readFrame(5));
    EXPECT_EQ(dataOf(*reader->readFrame(5)), frameData(1));
    // readAllFrames returns just the two readable frames.
    EXPECT_EQ(reader->readAllFrames().size(), 2u);
}

TEST(DuvReaderTest, IndexNamingOneFrameOverAndOverIsRecoveredByScanning)
{
    const TemporaryDirectory dir;
    // Found by fuzzing: one frame named three times by the index.
    const auto path = dir.file("repeated.duv");
    writeDuvFile(path, 1);
    auto file = readFileBytes(path);
    replaceIndex(file, {entryOf(file, 0), entryOf(file, 0), entryOf(file, 0)});
    // The bytes must equal the stored fuzz finding, so that sample stays reproducible.
    EXPECT_EQ(testing_support::fuzzFinding("duv_image", "index-names-frame-thrice"), file);
    writeFileBytes(path, file);
    const auto reader = qvnlib::createFileReader(path);
    ASSERT_TRUE(reader);
    // The index names one frame three times, and the frame is counted once.
    EXPECT_EQ(reader->frameCount(), 1u);

    // At scale: a 1 MiB frame named 300 times was read 300 times over to load one image.
    const auto large = dir.file("large.duv");
    {
        auto writer = qvnlib::createFileWriter(large);
        ASSERT_TRUE(writer);
        writer->createHeaderBuilder();
        writer->finishHeader();
        writer->createFrameBuilder();
        const Bytes pixels(std::size_t{1} << 20, 7);
        writer->frameBuilder()->addFormat(512, 1024, 2, 1, 1);
        writer->frameBuilder()->addData(pixels.data(), pixels.size());
        writer->finishFrame();
        ASSERT_EQ(writer->close(), 0);
    }
    file = readFileBytes(large);
    replaceIndex(file, std::vector<IndexEntry>(300, entryOf(file, 0)));
    writeFileBytes(large, file);
    // Runs in a child process so the memory cap cannot affect the test process. Exit code 100
    // means the cap could not be set.
    const int loaded = testing_support::runInChildProcess([&] {
        if (!testing_support::limitMemoryGrowth(std::uint64_t{64} << 20)) {
            return 100;
        }
        qvnlib::CoreImage image;
        // The child's exit status is loadImage's return code.
        return qvnlib::loadImage(large, image);
    });
    if (loaded == 100) {
        GTEST_SKIP() << "memory cannot be capped here";
    }
    EXPECT_EQ(loaded, qvnlib::IMAGE_FILE_OK) << "the load stays within 64 MiB";
}

} // namespace
