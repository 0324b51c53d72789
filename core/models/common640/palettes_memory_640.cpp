/*
 * Reads and writes a palette slot in core memory, made of a name block and a YCbCr colour table.
 * It also builds the value/adapter pair that exposes one slot as a property. The reader and writer
 * closures copy the block ranges and progress label. Each closure opens one sub-task sized to the
 * combined byte count of both blocks, so the name and table transfers share one progress bar. The
 * reader fetches the name block before the table block, and the writer writes them in the same
 * order. Either one stops at the first failed transfer.
 */
#include "core/models/common640/palettes_memory_640.h"

#include <vector>

#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/base/format.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/properties/property_value.h"

namespace core {

namespace {

// Each colour table entry takes four bytes: a leading byte, then Y, Cb and Cr.
constexpr std::size_t ENTRY_BYTES = 4;

} // namespace

PropertyAdapterValueDevice<qvnlib::Palette>::ProgressReader createPaletteReader640(const PaletteBlocks640& blocks,
                                                                                  const std::string& progressName)
{
    return [blocks, progressName](connection::IDeviceInterface* device,
                                  ProgressController progress) -> ValueResult<qvnlib::Palette> {
        const ProgressController task = progress.createSubTask(
            format("reading {}", progressName), static_cast<int>(blocks.name.byteCount() + blocks.table.byteCount()),
            true);
        const ValueResult<std::vector<std::uint8_t>> name = device->readAddressRange(blocks.name, task);
        if (!name.isOk()) {
            return errorAs<qvnlib::Palette>(name);
        }
        const ValueResult<std::vector<std::uint8_t>> table = device->readAddressRange(blocks.table, task);
        if (!table.isOk()) {
            return errorAs<qvnlib::Palette>(table);
        }
        const std::vector<std::uint8_t>& bytes = table.value();
        // A short table is refused before any entry is read, so the loop below never indexes past
        // the bytes returned. For example, with 256 entries at least 1024 bytes are needed.
        if (bytes.size() < qvnlib::Palette::ENTRY_COUNT * ENTRY_BYTES) {
            return ValueResult<qvnlib::Palette>::createError(
                "Read error!", format("palette table size: {} expected: {}", bytes.size(),
                                      qvnlib::Palette::ENTRY_COUNT * ENTRY_BYTES));
        }
        qvnlib::Palette palette;
        palette.setName(stringFromDeviceBytes(name.value()));
        qvnlib::Palette::Table yCbCr{};
        for (std::size_t i = 0; i < yCbCr.size(); ++i) {
            const std::uint8_t* entry = bytes.data() + ENTRY_BYTES * i;
            // The leading byte of each entry is dropped, and only Y, Cb and Cr are kept.
            yCbCr[i] = {entry[1], entry[2], entry[3]};
        }
        palette.setYCbCr(yCbCr);
        return palette;
    };
}

PropertyAdapterValueDevice<qvnlib::Palette>::ProgressWriter createPaletteWriter640(const PaletteBlocks640& blocks,
                                                                                  const std::string& progressName)
{
    return [blocks, progressName](connection::IDeviceInterface* device, const qvnlib::Palette& palette,
                                  ProgressController progress) -> VoidResult {
        std::vector<std::uint8_t> name(palette.getName().begin(), palette.getName().end());
        // Longer names are cut to the block size, and shorter ones are padded with zero bytes.
        name.resize(blocks.name.byteCount(), 0);
        std::vector<std::uint8_t> table(blocks.table.byteCount(), 0xFF);
        const qvnlib::Palette::Table& yCbCr = palette.getYCbCr();
        // The second bound stops filling once the table block is full, so a block smaller than the
        // palette gets only the entries that fit. Any bytes left over keep 0xFF.
        for (std::size_t i = 0; i < yCbCr.size() && ENTRY_BYTES * (i + 1) <= table.size(); ++i) {
            std::uint8_t* entry = table.data() + ENTRY_BYTES * i;
            entry[0] = 0;
            entry[1] = yCbCr[i][0];
            entry[2] = yCbCr[i][1];
            entry[3] = yCbCr[i][2];
        }
        const ProgressController task = progress.createSubTask(
            format("writing {}", progressName), static_cast<int>(name.size() + table.size()), false);
        const VoidResult written = device->write(name, blocks.name.firstAddress, task);
        if (!written.isOk()) {
            // If the name write fails, the table is not written at all.
            return written;
        }
        return device->write(table, blocks.table.firstAddress, task);
    };
}

VoidResult validatePaletteName(const qvnlib::Palette& palette)
{
    if (palette.getName().empty()) {
        return VoidResult::createError("Invalid name!", "name is empty");
    }
    return VoidResult::createOk();
}

std::string paletteText(const qvnlib::Palette& palette)
{
    return format("Palette: {}", palette.getName());
}

PaletteBlocks640 paletteSlotBlocks640(std::uint32_t slot, bool inFlash)
{
    constexpr std::uint32_t nameBytes = 16;
    constexpr std::uint32_t tableBytes = 1024;
    // RAM and flash keep their slots at different bases, but the per-slot strides are the same.
    const std::uint32_t names = inFlash ? 0xD0945000 : 0x30004000;
    const std::uint32_t tables = inFlash ? 0xD0941000 : 0x30000000;
    // For example, RAM slot 2 gives a name block of 0x30004020..0x3000402F and a table block of
    // 0x30000800..0x30000BFF. Both ranges are inclusive, which is why the ends subtract 1.
    const std::uint32_t name = names + nameBytes * slot;
    const std::uint32_t table = tables + tableBytes * slot;
    return {{name, name + nameBytes - 1}, {table, table + tableBytes - 1}};
}

ValueAdapterPair makePaletteAdapter640(const BuilderContext640& context, PropertyId id, const PaletteBlocks640& blocks,
                                       const std::string& progressName, const AccessPairs640& access)
{
    auto value = std::make_shared<PropertyValue<qvnlib::Palette>>(id, validatePaletteName, paletteText);
    auto adapter = std::make_shared<PropertyAdapterValueDeviceProgress<qvnlib::Palette>>(
        id, context.statusFunction(access), context.taskCreator,
        connection::AddressRanges({blocks.name, blocks.table}), createPaletteReader640(blocks, progressName),
        access.hasWriter() ? createPaletteWriter640(blocks, progressName)
                           : PropertyAdapterValueDevice<qvnlib::Palette>::ProgressWriter());
    return {std::move(value), std::move(adapter)};
}

} // namespace core
