/*
 * Empties dead-pixel lists when the host writes a clean bit to a trigger register. For a 640-class
 * core, cleanDeadPixelsOnTrigger640 checks each memory write against the user trigger and the
 * admin trigger, and zero-fills the pixel and replacement blocks of the matching list. For the
 * 1280-class core, an observer registered on the core replaces its factory file with an empty CBOR
 * list whenever the clean bit reaches the trigger register.
 */
#include "sim/dead_pixel_clean.h"

#include <vector>

#include <boost/json/value.hpp>

namespace sim {

namespace {

constexpr std::uint32_t ADMIN_TRIGGER_ADDRESS_640 = 0x8;
constexpr std::uint32_t CLEAN_DP_640 = 0x00000008;
constexpr std::uint32_t CLEAN_FACTORY_DP_640 = 0x00000001;
constexpr std::uint32_t CLEAN_FACTORY_DP_ZOZ1280 = 0x40000000;

// Zero-fills one list's two blocks, 0x2000 bytes of pixels and 0x8000 bytes of replacements,
// starting at the given addresses.
void clearBlocks(SimMemory& memory, std::uint32_t pixels, std::uint32_t replacements)
{
    memory.poke(pixels, std::vector<std::uint8_t>(DEAD_PIXEL_BLOCK_SIZE_640, 0));
    memory.poke(replacements, std::vector<std::uint8_t>(DEAD_PIXEL_REPLACEMENT_BLOCK_SIZE_640, 0));
}

} // namespace

void cleanDeadPixelsOnTrigger640(SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes)
{
    // The two checks are independent, so a single write is tested against both triggers and each
    // list is cleared only by its own bit.
    if (const auto word = wordWrittenTo(TRIGGER_ADDRESS, address, bytes); word && (*word & CLEAN_DP_640) != 0) {
        clearBlocks(memory, DEAD_PIXELS_640, DEAD_PIXEL_REPLACEMENTS_640);
    }
    if (const auto word = wordWrittenTo(ADMIN_TRIGGER_ADDRESS_640, address, bytes);
        word && (*word & CLEAN_FACTORY_DP_640) != 0) {
        clearBlocks(memory, FACTORY_DEAD_PIXELS_640, FACTORY_DEAD_PIXEL_REPLACEMENTS_640);
    }
}

void cleanDeadPixelsOnTriggerZoz1280(SimulatedCore& core)
{
    // Observers run while the core handles the request, so its file system is safe to change here.
    core.addWriteObserver([&files = core.files()](SimMemory&, std::uint32_t address, std::span<const std::uint8_t> bytes) {
        if (const auto word = wordWrittenTo(TRIGGER_ADDRESS, address, bytes);
            word && (*word & CLEAN_FACTORY_DP_ZOZ1280) != 0) {
            // The file is replaced with an empty pixel array and version 1, whatever it held
            // before.
            files.addCborFile(FACTORY_DEAD_PIXELS_FILE_ZOZ1280,
                              boost::json::object{{"pixels", boost::json::array{}}, {"version", 1}});
        }
    });
}

} // namespace sim
