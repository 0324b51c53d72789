/*
 * Scripted reactions of the simulated core to register reads and writes, for firmware-update
 * tests. The 1280 script records each trigger word, sets or clears the update-mode bit of the
 * status word, and on APPLY stamps the clock time. Later reads of UPDATE_STATUS get a value worked
 * out from the timeline relative to that stamp, and an outcome status also clears update mode. The
 * 640 script can flip one byte once a write covers it, and turns trigger words into restarts: it
 * swaps the memory map and status word to the chosen firmware and logs each restart in order.
 */
#include "sim/update_scripts.h"

#include "sim/core_zoz1280.h"

namespace sim {

namespace {

// Stores the word as four little-endian bytes, the same layout afterWrite decodes with
// readLittleEndian32.
void setWordAt(SimulatedCore& core, std::uint32_t address, std::uint32_t word)
{
    std::vector<std::uint8_t> bytes;
    appendLittleEndian32(bytes, word);
    core.memory().poke(address, bytes);
}

// Subtracting instead of computing first + count keeps the test from overflowing near the top of
// the address range; e.g. first 0x8 with count 8 covers 0xC (0xC - 0x8 = 4 < 8) but not 0x10.
bool covers(std::uint32_t first, std::size_t count, std::uint32_t address)
{
    return address >= first && address - first < count;
}

constexpr std::uint32_t APPLY_UPDATE = 0x20;
constexpr std::uint32_t ENTER_UPDATE_MODE = 0x40;
constexpr std::uint32_t LEAVE_UPDATE_MODE = 0x80;

constexpr std::uint32_t FROM_LOADER = 0x1;   // loader: restart into the main firmware
constexpr std::uint32_t TO_LOADER = 0x2;     // main firmware: restart into the loader; loader: stay
constexpr std::uint32_t DEVICE_TYPE_MASK_640 = 3u << 3;

} // namespace

std::uint32_t UpdateScriptZoz1280::currentStatus() const
{
    // Steps are scanned in vector order and the last one already reached wins, so the timeline is
    // expected in rising `after`; e.g. steps {1 ms: 3}, {5 ms: 7} read 3 at 2 ms and 7 at 6 ms.
    // Before APPLY, the initial status holds.
    std::uint32_t status = initial_;
    if (appliedAt_) {
        const core::DurationNs elapsed = core::timeSource().now() - *appliedAt_;
        for (const Step& step : timeline_) {
            if (step.after <= elapsed) {
                status = step.status;
            }
        }
    }
    return status;
}

std::optional<core::TimePointNs> UpdateScriptZoz1280::nextStepAfter(core::TimePointNs now) const
{
    std::optional<core::TimePointNs> next;
    if (appliedAt_) {
        for (const Step& step : timeline_) {
            // Saturating, so a very large `after` cannot wrap into the past.
            const core::TimePointNs at = core::saturatingAdd(*appliedAt_, step.after);
            // Only steps strictly later than `now` count, so once the last step has passed the
            // result stays empty.
            if (at > now && (!next || at < *next)) {
                next = at;
            }
        }
    }
    return next;
}

void UpdateScriptZoz1280::beforeRead(SimulatedCore& core, std::uint32_t address, std::uint32_t count)
{
    // The status is rewritten into memory just before any read touching it, so the read returns
    // the value for the current clock time.
    if (covers(address, count, UPDATE_STATUS_ADDRESS_ZOZ1280)) {
        const std::uint32_t status = currentStatus();
        setWordAt(core, UPDATE_STATUS_ADDRESS_ZOZ1280, status);
        // Statuses 5 to 16 count as a reported outcome; each such read clears only the update-mode
        // bit and keeps the other bits of the status word.
        if (appliedAt_ && leavesWhenFinished_ && status >= 5 && status <= 16) {
            setWordAt(core, STATUS_WORD_ADDRESS_ZOZ1280,
                      core.memory().peekWord(STATUS_WORD_ADDRESS_ZOZ1280) & ~UPDATE_MODE_BIT_ZOZ1280);
        }
    }
}

void UpdateScriptZoz1280::afterWrite(SimulatedCore& core, std::uint32_t address, std::span<const std::uint8_t> data)
{
    // Only a whole-word write to the trigger register counts; any other write is neither recorded
    // nor acted on.
    if (address != TRIGGER_ADDRESS || data.size() != 4) {
        return;
    }
    const std::uint32_t word = readLittleEndian32(data);
    triggers_.push_back(word);
    const std::uint32_t status = core.memory().peekWord(STATUS_WORD_ADDRESS_ZOZ1280);
    // With ignoreEnter_, the ENTER word is still recorded in triggers_, but the bit stays as it
    // was.
    if (word == ENTER_UPDATE_MODE && !ignoreEnter_) {
        setWordAt(core, STATUS_WORD_ADDRESS_ZOZ1280, status | UPDATE_MODE_BIT_ZOZ1280);
    } else if (word == LEAVE_UPDATE_MODE) {
        setWordAt(core, STATUS_WORD_ADDRESS_ZOZ1280, status & ~UPDATE_MODE_BIT_ZOZ1280);
    } else if (word == APPLY_UPDATE) {
        // A later APPLY restarts the timeline from the new time.
        appliedAt_ = core::timeSource().now();
    }
}

void LoaderScript640::restartInto(SimulatedCore& core, Firmware640 firmware)
{
    // Only the memory side of become640: the script runs under the core's lock, and the rest of the
    // core's set-up (its baud-rate register) does not change with the firmware.
    const std::uint32_t flags = core.memory().peekWord(STATUS_WORD_ADDRESS_640) & ~DEVICE_TYPE_MASK_640;
    // The map is set first, so the status word below is written into the new firmware's map.
    core.memory().setMap(memoryMap640(firmware));
    setWordAt(core, STATUS_WORD_ADDRESS_640, statusWord640(firmware, flags));
    restarts_.push_back(firmware);
}

void LoaderScript640::afterWrite(SimulatedCore& core, std::uint32_t address, std::span<const std::uint8_t> data)
{
    // This runs for every write, not just trigger writes; each write covering the byte flips the
    // freshly written value once.
    if (corrupt_ && covers(address, data.size(), *corrupt_)) {
        const std::uint8_t flipped = static_cast<std::uint8_t>(~core.memory().peek(*corrupt_, 1)[0]);
        core.memory().poke(*corrupt_, std::span<const std::uint8_t>(&flipped, 1));
    }
    if (address != TRIGGER_ADDRESS || data.size() != 4) {
        return;
    }
    const std::uint32_t word = readLittleEndian32(data);
    // The device type sits in bits 3 and 4 of the status word and is compared with the enumerator
    // value of LOADER.
    const bool inLoader = ((core.memory().peekWord(STATUS_WORD_ADDRESS_640) & DEVICE_TYPE_MASK_640) >> 3) ==
                          static_cast<std::uint32_t>(Firmware640::LOADER);
    if (!inLoader && word == TO_LOADER) {
        restartInto(core, loaderRefused_ ? main_ : Firmware640::LOADER);
    } else if (inLoader && word == TO_LOADER) {
        restartInto(core, Firmware640::LOADER);
    } else if (inLoader && word == FROM_LOADER) {
        restartInto(core, main_);
    }
}

} // namespace sim
