/*
 * Makes a simulated 1280-class core list calibration presets and switch among them.
 * servePresetsZoz1280 reads the article number already in core memory to derive the focus token,
 * so the identity must be in memory before this call. It then writes one CBOR metadata file per
 * preset and sets one bit per preset in the present register. Finally it installs a write observer
 * that copies the selected index into the current-preset register whenever the trigger bit
 * arrives.
 */
#include "sim/presets_zoz1280.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "sim/core_zoz1280.h"
#include "sim/outcome.h"

namespace sim {

namespace {

constexpr std::uint32_t PRESENT_PRESETS_ADDRESS_ZOZ1280 = 0x900;
constexpr std::uint32_t CURRENT_PRESET_ADDRESS_ZOZ1280 = 0x904;
constexpr std::uint32_t SELECTED_PRESET_ADDRESS_ZOZ1280 = 0x90C;
constexpr std::uint32_t SET_SELECTED_PRESET_ZOZ1280 = 0x8;
constexpr std::uint32_t PRESET_INDEX_BITS_ZOZ1280 = 0xF;

std::vector<std::uint8_t> presetRegisterWordZoz1280(std::uint32_t value)
{
    std::vector<std::uint8_t> bytes;
    appendLittleEndian32(bytes, value);
    return bytes;
}

} // namespace

void servePresetsZoz1280(SimulatedCore& core, const std::vector<core::PresetId>& presets)
{
    // Checked before any file or register changes, so a refused list leaves the core untouched.
    if (presets.size() > 8) {
        throw std::invalid_argument("the core lists at most eight presets");
    }
    const std::vector<std::uint8_t> article = core.memory().peek(ARTICLE_NUMBER_ADDRESS_ZOZ1280, 32);
    // The article number is the bytes up to the first zero, or all 32 bytes when none is zero.
    const std::string articleText(article.begin(), std::find(article.begin(), article.end(), 0));
    const std::string token = core::focusTokenFromArticleNumber(articleText).value();
    std::uint32_t present = 0;
    for (unsigned index = 0; index < presets.size(); ++index) {
        core.files().addCborFile(core::presetMetadataPath(index),
                                 core::createPresetMetadata(presets[index], token).value());
        // Bit n marks preset n as present; three presets give 0b111, that is 7.
        present |= 1U << index;
    }
    core.memory().poke(PRESENT_PRESETS_ADDRESS_ZOZ1280, presetRegisterWordZoz1280(present));
    core.addWriteObserver([](SimMemory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes) {
        if (const auto trigger = wordWrittenTo(TRIGGER_ADDRESS, address, bytes);
            trigger && (*trigger & SET_SELECTED_PRESET_ZOZ1280) != 0) {
            const std::uint32_t selected = readLittleEndian32(memory.peek(SELECTED_PRESET_ADDRESS_ZOZ1280, 4));
            // Only the low four bits of the selected register are copied; a selected word of 0x12
            // makes preset 2 current.
            memory.poke(CURRENT_PRESET_ADDRESS_ZOZ1280, presetRegisterWordZoz1280(selected & PRESET_INDEX_BITS_ZOZ1280));
        }
    });
}

} // namespace sim
