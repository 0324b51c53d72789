// The readers of the tables a 640-class core keeps in memory, against arbitrary memory: the dead-pixel
// list (pixel block and replacement block), a palette slot (name and colour table), the SNUC scale
// table, the GSK table and a signed SNUC matrix.
//
// Input: byte 0 splits the rest into the pixel block's bytes (the first byte-0 x 4 bytes, at most the
// rest) and the replacement block's bytes; the whole rest is also the palette slot's and the two
// tables' memory. Memory never written reads as zero. Every reader must answer a value or an error;
// what it answers must survive being written back and read again unchanged.
//
// A matrix element reads from its own word alone, so one matrix holding every possible word is checked
// once per run instead of per input: a read converts 307,200 words and would take most of each input's
// time while the input could reach no more than this one read does.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/models/common640/calibration_tables_640.h"
#include "core/models/common640/dead_pixels_memory_640.h"
#include "core/models/common640/palettes_memory_640.h"
#include "support/memory_device.h"
#include "fuzz_require.h"

namespace {

using fuzzing::requireMessage;

const core::DeadPixelBlocks640 LIST{{0x00000000, 0x00001FFF}, {0x00002000, 0x00009FFF}};
const core::PaletteBlocks640 SLOT{{0x00010000, 0x0001000F}, {0x00010010, 0x0001040F}};
const core::AddressRange SNUC_TABLE{0x00020000, 0x000203FF};
const core::AddressRange GSK_TABLE{0x00030000, 0x000301FF};
const core::AddressRange SNUC_MATRIX = core::tableRange640(0x00100000, core::MATRIX_BYTES_640);

// Every signed word reads, as a value of [-2, 2): the matrix holds the words 0 to 65535 in turn, so
// each occurs at least four times.
bool checkSignedMatrix()
{
    std::vector<std::uint8_t> words(core::MATRIX_BYTES_640);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        words[i] = static_cast<std::uint8_t>(i / 2);
        words[i + 1] = static_cast<std::uint8_t>(i / 2 >> 8);
    }
    testing_support::MemoryDevice device;
    device.setBytes(SNUC_MATRIX.firstAddress, words);
    const auto matrix = core::createMatrixReader640<core::SnucMatrix, std::int16_t>(
        SNUC_MATRIX, "snuc matrix", core::signedSnucMatrixValueFromRaw)(&device, {});
    if (!matrix.isOk() || matrix.value().values.size() != core::MATRIX_ELEMENTS_640) {
        throw std::logic_error("a signed SNUC matrix does not read");
    }
    for (const float value : matrix.value().values) {
        if (!(value >= -2.0f && value < 2.0f)) {
            throw std::logic_error("a signed SNUC word reads outside [-2, 2)");
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool matrixChecked = checkSignedMatrix();
    (void)matrixChecked;
    if (size < 1) {
        return 0;
    }
    const std::vector<std::uint8_t> rest(data + 1, data + size);
    const std::size_t split = std::min<std::size_t>(std::size_t{data[0]} * 4, rest.size());
    testing_support::MemoryDevice device;
    device.setBytes(LIST.pixels.firstAddress, std::vector<std::uint8_t>(rest.begin(), rest.begin() + split));
    device.setBytes(LIST.replacements.firstAddress, std::vector<std::uint8_t>(rest.begin() + split, rest.end()));
    for (const std::uint32_t address : {SLOT.name.firstAddress, SNUC_TABLE.firstAddress, GSK_TABLE.firstAddress}) {
        device.setBytes(address, rest);
    }

    const auto list = core::createDeadPixelsReader640(LIST)(&device, {});
    requireMessage(list);
    if (list.isOk()) {
        if (!core::createDeadPixelsWriter640(LIST)(&device, list.value(), {}).isOk() ||
            !(core::createDeadPixelsReader640(LIST)(&device, {}).value() == list.value())) {
            throw std::logic_error("a dead-pixel list read does not survive being written back");
        }
    }

    const auto palette = core::createPaletteReader640(SLOT, "palette")(&device, {});
    requireMessage(palette);
    if (palette.isOk()) {
        if (!core::createPaletteWriter640(SLOT, "palette")(&device, palette.value(), {}).isOk() ||
            !(core::createPaletteReader640(SLOT, "palette")(&device, {}).value() == palette.value())) {
            throw std::logic_error("a palette read does not survive being written back");
        }
    }

    const auto table = core::createSnucTableReader640(SNUC_TABLE, "snuc table")(&device, {});
    requireMessage(table);
    if (table.isOk() && !core::createSnucTableWriter640(SNUC_TABLE, "snuc table")(&device, table.value(), {}).isOk()) {
        throw std::logic_error("a SNUC scale table read cannot be written back");
    }
    requireMessage(core::createGskTableReader640(GSK_TABLE)(&device));
    return 0;
}
