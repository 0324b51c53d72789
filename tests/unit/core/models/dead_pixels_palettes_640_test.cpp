// Dead-pixel lists and palettes in the memory of a 640-class core: golden block bytes, round trips
// through the simulated core, refusals before any traffic, and the Dod640's properties by device type.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/common640/dead_pixels_memory_640.h"
#include "core/models/common640/palettes_memory_640.h"
#include "core/models/dod640/dead_pixels_palettes_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/dead_pixel_builders.h"
#include "support/builders_640_fixture.h"
#include "support/device_640_fixture.h"
#include "support/exposed_dod640.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"

namespace {

using core::VoidResult;
using testing_support::dead;
using testing_support::listOf;
using testing_support::rc;
using Command = core::connection::RUDEPacket::Command;

// The blocks of DEAD_PIXELS_CURRENT and of the first palette in effect.
const core::DeadPixelBlocks640 LIST{{0x22000000, 0x22001FFF}, {0x23000000, 0x23007FFF}};
// The name block spans 16 bytes (0x30004000 to 0x3000400F) and the table 1024 bytes (0x30000000 to
// 0x300003FF). LIST's pixel block is 0x2000 bytes, and its replacement block is 0x8000 bytes.
const core::PaletteBlocks640 SLOT{{0x30004000, 0x3000400F}, {0x30000000, 0x300003FF}};

// Writes and reads go through the writer and reader built for LIST, against the fixture's
// simulated core memory.
class DeadPixelsMemory640Test : public testing_support::Device640Fixture {
protected:
    // Both blocks are filled with 0xAA, so a test can see exactly where the writer stopped.
    DeadPixelsMemory640Test()
    {
        // Old contents, to show what the writer leaves alone.
        core.memory().poke(LIST.pixels.firstAddress, Bytes(0x2000, 0xAA));
        core.memory().poke(LIST.replacements.firstAddress, Bytes(0x8000, 0xAA));
    }

    VoidResult write(const core::DeadPixels& list)
    {
        // The factory returns a callable that is invoked with the device, the list and the
        // progress object.
        return core::createDeadPixelsWriter640(LIST)(device.get(), list, progress);
    }
    core::ValueResult<core::DeadPixels> read() { return core::createDeadPixelsReader640(LIST)(device.get(), progress); }
    Bytes pixelBlock(std::size_t count) { return core.memory().peek(LIST.pixels.firstAddress, count); }
    Bytes replacementBlock(std::size_t count) { return core.memory().peek(LIST.replacements.firstAddress, count); }

    // The first `count` pixels of the frame, row by row, without replacements.
    static core::DeadPixels firstPixels(std::uint32_t count)
    {
        core::DeadPixels list;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Index i becomes row i / 640, column i % 640. For example, i = 641 gives row 1,
            // column 1.
            list.pixels.insert(dead(rc(i / 640, i % 640)));
        }
        return list;
    }
};

TEST_F(DeadPixelsMemory640Test, EmptyListIsTwoEndMarksReadNoFurther)
{
    // An empty list writes a 4-byte zero end mark into the pixel block and an 8-byte zero record
    // into the replacement block. The next 0xAA byte shows nothing further was written.
    ASSERT_TRUE(write(core::DeadPixels()).isOk());
    EXPECT_EQ(pixelBlock(5), (Bytes{0, 0, 0, 0, 0xAA}));
    EXPECT_EQ(replacementBlock(9), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xAA}));

    // The READ packets sent before reading, so only this read's packets are counted.
    const std::size_t before = sentWithCommand(Command::READ).size();
    const auto list = read();
    ASSERT_TRUE(list.isOk()) << list.getDetail();
    EXPECT_EQ(list.value(), core::DeadPixels());
    // Reading stops at the end marks: one four-byte register chunk for the pixel block, two for the
    // eight-byte end record.
    EXPECT_EQ(sentWithCommand(Command::READ).size() - before, 3u);
}

TEST_F(DeadPixelsMemory640Test, GoldenBytesAndRoundTrip)
{
    // Six dead pixels; only the one at index 5 has a replacement, so its record has slot A only.
    const core::DeadPixels list = listOf({dead(rc(0, 0)), dead(rc(0, 2)), dead(rc(0, 4)), dead(rc(0, 6)),
                                          dead(rc(0, 8)), dead(rc(479, 639), {rc(479, 638)})});
    ASSERT_TRUE(write(list).isOk());
    // Each pixel is stored as row * 640 + column + 1 in a little-endian 32-bit word, so (0, 2) is
    // 3. A zero word ends the list.
    EXPECT_EQ(pixelBlock(28), (Bytes{1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0,
                                     0x00, 0xB0, 0x04, 0x00, // 307200: row 479, column 639
                                     0, 0, 0, 0}));
    // index B 0, has-B 0 | index A 5 << 4, has-A, pixel number 307199 (24 bits).
    EXPECT_EQ(replacementBlock(17), (Bytes{0x00, 0x00, 0x50, 0x00, 0x10, 0xFF, 0xAF, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA}));

    const auto back = read();
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value(), list);
}

TEST_F(DeadPixelsMemory640Test, FullPixelBlockFitsAndOneMoreIsRefused)
{
    // 2047 words of 4 bytes plus the 4-byte end mark fill the 8192-byte block exactly.
    const core::DeadPixels full = firstPixels(2047);
    ASSERT_TRUE(write(full).isOk());
    const Bytes block = pixelBlock(0x2000);
    // The last 8 bytes are pixel number 2047 (0x7FF) followed by the end mark.
    EXPECT_EQ(Bytes(block.end() - 8, block.end()), (Bytes{0xFF, 0x07, 0, 0, 0, 0, 0, 0})); // number 2047, end mark
    const auto back = read();
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value().count(), 2047u);

    // The packets sent before the refused writes: both refusals must send nothing.
    const std::size_t before = sent().size();
    EXPECT_EQ(write(firstPixels(2048)),
              core::makeDeadPixelsWriteError("Too many dead pixels! pixels size: 2048 max size: 2047"));
    // A list of another frame size would be read back at 640 x 480 as other pixels.
    core::DeadPixels other;
    other.size = {1280, 1024};
    EXPECT_EQ(write(other), core::makeDeadPixelsWriteError("list size: 1280x1024 expected: 640x480"));
    EXPECT_EQ(sent().size(), before);
}

TEST_F(DeadPixelsMemory640Test, InvalidDeviceDataFailsTheRead)
{
    const auto setPixels = [this](const Bytes& bytes) { core.memory().poke(LIST.pixels.firstAddress, bytes); };
    const auto setRecords = [this](const Bytes& bytes) { core.memory().poke(LIST.replacements.firstAddress, bytes); };
    const Bytes end(8, 0);

    // 307201 is one past the last pixel of a 640 x 480 frame, which is 307200.
    setPixels({0x01, 0xB0, 0x04, 0x00, 0, 0, 0, 0}); // 307201 is outside the frame
    setRecords(end);
    EXPECT_EQ(read().getMessage(), "Invalid dead pixels data!");

    setPixels({0, 0, 0, 0});
    setRecords({0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // no flag: adds nothing
    ASSERT_TRUE(read().isOk());
    setRecords({0, 0, 0, 0, 0x10, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // slot A names a pixel the list lacks
    EXPECT_EQ(read().getMessage(), "Invalid dead pixels data!");

    // No end mark anywhere in the pixel block.
    Bytes numbers;
    // 2048 nonzero numbers fill all 8192 bytes, so the reader finds no zero word before the block
    // ends.
    for (std::uint32_t n = 1; n <= 2048; ++n) {
        numbers.insert(numbers.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0});
    }
    setPixels(numbers);
    EXPECT_EQ(read().toVoidResult(), VoidResult::createError("Read error!", "Unexpected end of memory"));
}

TEST_F(DeadPixelsMemory640Test, FailedWriteKeepsItsDetail)
{
    script("W");
    const VoidResult written = write(listOf({dead(rc(1, 1))}));
    EXPECT_EQ(written.getMessage(), "Unable to write dead pixels");
    EXPECT_FALSE(written.getDetail().empty());
    // The failure carries a message and a detail but no specific info.
    EXPECT_EQ(written.getSpecificInfo(), nullptr);
}

TEST_F(DeadPixelsMemory640Test, FailedReplacementWriteLeavesTheNewPixelBlock)
{
    // The empty list's pixel block is one register request; the replacement block's first one fails.
    script("SW");
    const VoidResult written = write(core::DeadPixels());
    EXPECT_EQ(written.getMessage(), "Unable to write dead pixels");
    EXPECT_FALSE(written.getDetail().empty());
    // The pixel block already holds the new end mark, while the first replacement byte is still
    // the old 0xAA.
    EXPECT_EQ(pixelBlock(5), (Bytes{0, 0, 0, 0, 0xAA}));
    EXPECT_EQ(replacementBlock(1), (Bytes{0xAA}));
}

class PaletteMemory640Test : public testing_support::Device640Fixture {
protected:
    VoidResult write(const qvnlib::Palette& palette)
    {
        // Writer and reader get the same name, "palette 1", along with SLOT.
        return core::createPaletteWriter640(SLOT, "palette 1")(device.get(), palette, progress);
    }
    core::ValueResult<qvnlib::Palette> read() { return core::createPaletteReader640(SLOT, "palette 1")(device.get(), progress); }
};

TEST_F(PaletteMemory640Test, NameAndTableBytesRoundTrip)
{
    qvnlib::Palette palette;
    ASSERT_TRUE(write(palette).isOk());
    Bytes name{'g', 'r', 'a', 'y'};
    // The default palette's name "gray" is stored zero-padded to the 16-byte name block.
    name.resize(16, 0);
    EXPECT_EQ(core.memory().peek(SLOT.name.firstAddress, 16), name);
    const Bytes table = core.memory().peek(SLOT.table.firstAddress, 1024);
    // Each 4-byte table entry is a zero byte followed by the three YCbCr components. Entries 0,
    // 128 and 255 are sampled.
    for (const std::size_t i : {0u, 128u, 255u}) {
        const auto& entry = palette.getYCbCr()[i];
        EXPECT_EQ(Bytes(table.begin() + 4 * i, table.begin() + 4 * i + 4), (Bytes{0, entry[0], entry[1], entry[2]})) << i;
    }
    EXPECT_EQ(read().value(), palette);

    // Byte 0 of the entries is ignored; a tab in the name vanishes; a long name is cut to 16 bytes.
    core.memory().poke(SLOT.table.firstAddress, Bytes{0x7E});
    core.memory().poke(SLOT.name.firstAddress, Bytes{'g', '\t', 'r', 'a', 'y'});
    EXPECT_EQ(read().value(), palette);
    // This name has 19 characters, and the first 16 survive the write.
    palette.setName("twenty-byte-name-xx");
    ASSERT_TRUE(write(palette).isOk());
    EXPECT_EQ(read().value().getName(), "twenty-byte-name");
}

TEST_F(PaletteMemory640Test, FailuresAndTheNameCheck)
{
    script("W");
    EXPECT_EQ(read().getMessage(), "Read error!");
    script("W");
    EXPECT_EQ(write(qvnlib::Palette()).getMessage(), "Write error!");
    // Only one WRITE packet went out, the failed name, so the table was never sent.
    EXPECT_EQ(sentWithCommand(Command::WRITE).size(), 1u); // the table is not sent after a failed name

    qvnlib::Palette unnamed;
    unnamed.setName("");
    // The empty name is rejected, while the default palette's name passes.
    EXPECT_EQ(core::validatePaletteName(unnamed), VoidResult::createError("Invalid name!", "name is empty"));
    EXPECT_TRUE(core::validatePaletteName(qvnlib::Palette()).isOk());
    EXPECT_EQ(core::paletteText(qvnlib::Palette()), "Palette: gray");
}

// The Dod640's properties of this memory on a property set over a memory device.
class DeadPixelsPalettesDod640Test : public testing_support::Builders640Fixture {
protected:
    using Ids = core::PropertyIds;

    DeadPixelsPalettesDod640Test()
    {
        // Ids are collected in adapter order, dead-pixel adapters first, then palette adapters,
        // and each pair is also added to the fixture's set.
        for (const auto& pairs : {core::makeDeadPixelAdaptersDod640(context), core::makePaletteAdaptersDod640(context)}) {
            for (const core::ValueAdapterPair& pair : pairs) {
                ids.push_back(pair.value->getPropertyId());
                add(pair);
            }
        }
    }

    std::vector<core::PropertyId> ids;
};

TEST_F(DeadPixelsPalettesDod640Test, OrderAndAccessByDeviceType)
{
    // 4 dead-pixel ids, 2 palette index ids and 16 slots with a current and an in-flash id each.
    // They interleave from index 6, so paletteInFlash(15) sits at 6 + 2 * 15 + 1 = 37.
    ASSERT_EQ(ids.size(), 4u + 2u + 32u);
    EXPECT_EQ(ids[0], Ids::DEAD_PIXELS_FACTORY_CURRENT);
    EXPECT_EQ(ids[3], Ids::DEAD_PIXELS_IN_FLASH);
    EXPECT_EQ(ids[4], Ids::PALETTE_INDEX_CURRENT);
    EXPECT_EQ(ids[6], Ids::paletteCurrent(0));
    EXPECT_EQ(ids[7], Ids::paletteInFlash(0));
    EXPECT_EQ(ids[37], Ids::paletteInFlash(15));

    const std::vector<core::PropertyId> userWritable = {Ids::DEAD_PIXELS_CURRENT, Ids::DEAD_PIXELS_IN_FLASH,
                                             Ids::paletteCurrent(14), Ids::paletteInFlash(15), Ids::PALETTE_INDEX_IN_FLASH};
    const std::vector<core::PropertyId> adminWritable = {Ids::DEAD_PIXELS_FACTORY_CURRENT, Ids::DEAD_PIXELS_FACTORY_IN_FLASH,
                                              Ids::paletteCurrent(0), Ids::paletteInFlash(13)};
    // Sampled user- and admin-writable ids are handed to the fixture's check across the main
    // firmware device types.
    expectMainFirmwareAccess(ids, userWritable, adminWritable);
}

TEST_F(DeadPixelsPalettesDod640Test, ListsAndPalettesThroughTheSet)
{
    properties->connect(core::DeviceTypeDod640::USER);
    const auto transaction = properties->createTransaction();
    const core::DeadPixels list = listOf({dead(rc(2, 3), {rc(2, 4)})});
    ASSERT_TRUE(set(transaction, Ids::DEAD_PIXELS_IN_FLASH, list).isOk());
    // The first pixel word of the in-flash list holds 2 * 640 + 3 + 1 = 1284.
    EXPECT_EQ(device->word(0xD080B000), 2 * 640 + 3 + 1u);
    transaction.forceReadProperty(Ids::DEAD_PIXELS_IN_FLASH);
    EXPECT_EQ(transaction.getValue<core::DeadPixels>(Ids::DEAD_PIXELS_IN_FLASH)->value(), list);
    // A list's text form states its count.
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::DEAD_PIXELS_IN_FLASH), "Dead pixels size: 1");

    qvnlib::Palette unnamed;
    unnamed.setName("");
    // Setting through the set applies the palette name check before anything is written.
    EXPECT_EQ(set(transaction, Ids::paletteCurrent(14), unnamed).getMessage(), "Invalid name!");
}

// The set's own builders, through the protocol to the simulated core.
TEST(DeadPixelsPalettesDod640SetTest, RoundTripsThroughTheSet)
{
    using Ids = core::PropertyIds;
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    sim::becomeDod640(core, sim::Firmware640::USER);
    const auto properties = testing_support::ExposedDod640::create();
    properties->addDPRAdapters();
    properties->addPalettesAdapters();
    // The link hands every outgoing byte span to the simulated core and returns its answer.
    auto link = std::make_shared<sim::InMemoryLink>([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
    ASSERT_TRUE(properties->setDeviceInterface(properties->createConnectionStateTransaction(), link, {}).isOk());

    const auto transaction = properties->createTransaction();
    // Under USER firmware, neither the factory list nor palette slot 0 is writable.
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::DEAD_PIXELS_FACTORY_CURRENT));
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::paletteCurrent(0)));
    const auto setValue = [&](core::PropertyId id, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // Casts the adapter to the typed value adapter for the value's decayed type and sets the
        // value inside this transaction's values.
        return dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id))
            ->setValue(value, transaction.getValuesTransaction());
    };
    qvnlib::Palette palette;
    palette.setName("mine");
    ASSERT_TRUE(setValue(Ids::paletteCurrent(14), palette).isOk());
    // Two dead pixels may name the same replacement pixel (0, 1).
    const core::DeadPixels list = listOf({dead(rc(0, 0), {rc(0, 1)}), dead(rc(0, 2), {rc(0, 1)})});
    ASSERT_TRUE(setValue(Ids::DEAD_PIXELS_CURRENT, list).isOk());

    // Slot 14 is the first user palette: its name lives at 0x30004000 + 16 * 14.
    EXPECT_EQ(core.memory().peek(0x300040E0, 5), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e', 0}));
    // Forced reads fetch both values from the core again instead of from the cache.
    transaction.forceReadProperty(Ids::paletteCurrent(14));
    transaction.forceReadProperty(Ids::DEAD_PIXELS_CURRENT);
    EXPECT_EQ(transaction.getValue<qvnlib::Palette>(Ids::paletteCurrent(14))->value(), palette);
    EXPECT_EQ(transaction.getValue<core::DeadPixels>(Ids::DEAD_PIXELS_CURRENT)->value(), list);
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::paletteCurrent(14)), "Palette: mine");
}

} // namespace
