#include "core/models/dod640/dead_pixels_palettes_dod640.h"

#include <cstdint>

#include "core/base/format.h"
#include "core/models/common640/dead_pixels_memory_640.h"
#include "core/models/common640/palettes_memory_640.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;
using D = DeviceFlags640;
using M = ModeFlags640;

constexpr AccessPairs640 accessWritableIn(M writeMode)
{
    return {D::MAIN, M::ANY, D::MAIN, writeMode};
}

struct DeadPixelListRow {
    PropertyId id;
    DeadPixelBlocks640 blocks;
    M writeMode;
};

constexpr std::uint32_t PALETTE_SLOTS = 16;
constexpr std::uint32_t FACTORY_PALETTE_SLOTS = 14;
constexpr std::uint32_t PALETTE_NAME_BYTES = 16;
constexpr std::uint32_t PALETTE_TABLE_BYTES = 1024;

struct PaletteCopy {
    std::uint32_t names;
    std::uint32_t tables;
    const char* progressName;
};
constexpr PaletteCopy PALETTES_IN_RAM{0x30004000, 0x30000000, "palette {}"};
constexpr PaletteCopy PALETTES_IN_FLASH{0xD0945000, 0xD0941000, "palette {} in flash"};

PaletteBlocks640 paletteBlocks(const PaletteCopy& copy, std::uint32_t slot)
{
    const std::uint32_t name = copy.names + PALETTE_NAME_BYTES * slot;
    const std::uint32_t table = copy.tables + PALETTE_TABLE_BYTES * slot;
    return {{name, name + PALETTE_NAME_BYTES - 1}, {table, table + PALETTE_TABLE_BYTES - 1}};
}

} // namespace

std::vector<ValueAdapterPair> makeDeadPixelAdaptersDod640(const BuilderContext640& context)
{
    const DeadPixelListRow lists[] = {
        {Ids::DEAD_PIXELS_FACTORY_CURRENT, {{0x20000000, 0x20001FFF}, {0x21000000, 0x21007FFF}}, M::ADMIN},
        {Ids::DEAD_PIXELS_FACTORY_IN_FLASH, {{0xD0801000, 0xD0802FFF}, {0xD0803000, 0xD080AFFF}}, M::ADMIN},
        {Ids::DEAD_PIXELS_CURRENT, {{0x22000000, 0x22001FFF}, {0x23000000, 0x23007FFF}}, M::ANY},
        {Ids::DEAD_PIXELS_IN_FLASH, {{0xD080B000, 0xD080CFFF}, {0xD080D000, 0xD0814FFF}}, M::ANY},
    };
    std::vector<ValueAdapterPair> pairs;
    for (const DeadPixelListRow& row : lists) {
        pairs.push_back(makeDeadPixelsAdapter640(context, row.id, row.blocks, accessWritableIn(row.writeMode)));
    }
    return pairs;
}

std::vector<ValueAdapterPair> makePaletteAdaptersDod640(const BuilderContext640& context)
{
    const AccessPairs640 readWrite = accessWritableIn(M::ANY);
    std::vector<ValueAdapterPair> pairs{
        makeUnsignedAdapter640(context, Ids::PALETTE_INDEX_CURRENT, {0x00000200, 0x00000203}, 0xF, readWrite, 0, 15),
        makeUnsignedAdapter640(context, Ids::PALETTE_INDEX_IN_FLASH, {0xD0800200, 0xD0800203}, 0xF, readWrite, 0, 15),
    };
    for (std::uint32_t slot = 0; slot < PALETTE_SLOTS; ++slot) {
        const AccessPairs640 access = accessWritableIn(slot < FACTORY_PALETTE_SLOTS ? M::ADMIN : M::ANY);
        pairs.push_back(makePaletteAdapter640(context, Ids::paletteCurrent(slot), paletteBlocks(PALETTES_IN_RAM, slot),
                                              format(PALETTES_IN_RAM.progressName, slot + 1), access));
        pairs.push_back(makePaletteAdapter640(context, Ids::paletteInFlash(slot),
                                              paletteBlocks(PALETTES_IN_FLASH, slot),
                                              format(PALETTES_IN_FLASH.progressName, slot + 1), access));
    }
    return pairs;
}

} // namespace core
