/*
 * Builds the Dod640's dead-pixel-list and palette adapters from fixed address tables through the
 * shared 640-class builders. Every entry uses D::MAIN with M::ANY in its first pair. Only the
 * write mode in the second pair varies, depending on whether the data is factory data.
 */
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

// Both device fields are D::MAIN and the first mode is M::ANY; only the mode of the second pair is
// chosen by the caller.
constexpr AccessPairs640 accessWritableIn(M writeMode)
{
    return {D::MAIN, M::ANY, D::MAIN, writeMode};
}

// One dead-pixel list: its property, its two address blocks, and the mode it may be written in.
struct DeadPixelListRow {
    PropertyId id;
    DeadPixelBlocks640 blocks;
    M writeMode;
};

// The progress names of the two copies of a palette slot.
constexpr const char* PALETTE_IN_RAM = "palette {}";
constexpr const char* PALETTE_IN_FLASH = "palette {} in flash";

} // namespace

std::vector<ValueAdapterPair> makeDeadPixelAdaptersDod640(const BuilderContext640& context)
{
    // Each list spans two blocks of 8 KiB and 32 KiB. For example, the factory list in effect uses
    // 0x20000000..0x20001FFF and 0x21000000..0x21007FFF, while its flash copy uses
    // 0xD0801000..0xD0802FFF and 0xD0803000..0xD080AFFF. Pairs come out in table order.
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
    // Each index is masked to the low four bits (0xF) and limited to 0..15.
    std::vector<ValueAdapterPair> pairs{
        makeUnsignedAdapter640(context, Ids::PALETTE_INDEX_CURRENT, {0x00000200, 0x00000203}, 0xF, readWrite, 0, 15),
        makeUnsignedAdapter640(context, Ids::PALETTE_INDEX_IN_FLASH, {0xD0800200, 0xD0800203}, 0xF, readWrite, 0, 15),
    };
    for (std::uint32_t slot = 0; slot < PALETTE_SLOTS_640; ++slot) {
        // Slots below FACTORY_PALETTE_SLOTS_640 are writable only in M::ADMIN, all others in
        // M::ANY. Both copies of a slot share one access.
        const AccessPairs640 access = accessWritableIn(slot < FACTORY_PALETTE_SLOTS_640 ? M::ADMIN : M::ANY);
        // Progress names count from one, so slot 0 shows as "palette 1" and "palette 1 in flash".
        // For each slot the copy in effect is pushed before the flash copy.
        pairs.push_back(makePaletteAdapter640(context, Ids::paletteCurrent(slot), paletteSlotBlocks640(slot, false),
                                              format(PALETTE_IN_RAM, slot + 1), access));
        pairs.push_back(makePaletteAdapter640(context, Ids::paletteInFlash(slot), paletteSlotBlocks640(slot, true),
                                              format(PALETTE_IN_FLASH, slot + 1), access));
    }
    return pairs;
}

} // namespace core
