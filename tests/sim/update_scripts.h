#pragma once
// Scripts of the firmware-update behaviour of the simulated core.
//
// UpdateScriptZoz1280: the 1280-class core's update registers. Writing 0x40 to the trigger register
// enters update mode (status bit 5), 0x80 leaves it, 0x20 starts applying the uploaded package:
// from then on UPDATE_STATUS follows the script's timeline on the injectable clock, and the core
// leaves update mode by itself once it reports an outcome (unless told not to).
//
// LoaderScript640: a 640-class core's reset triggers. In the main firmware 0x2 restarts into the
// loader; in the loader 0x2 keeps it there and 0x1 restarts into the main firmware. Flash bytes can be
// corrupted as they are written, as a failing flash would.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/base/time_source.h"
#include "sim/core_640.h"
#include "sim/simulated_core.h"

namespace sim {

inline constexpr std::uint32_t UPDATE_STATUS_ADDRESS_ZOZ1280 = 0xC;
inline constexpr std::uint32_t UPDATE_MODE_BIT_ZOZ1280 = 1u << 5;

class UpdateScriptZoz1280 : public CoreScript {
public:
    // From `after` on (counted from the APPLY write), UPDATE_STATUS reads `status`.
    struct Step {
        core::DurationNs after;
        std::uint32_t status;
    };

    // UPDATE_STATUS before APPLY, and its timeline after it.
    UpdateScriptZoz1280(std::uint32_t initialStatus, std::vector<Step> timeline)
        : initial_(initialStatus), timeline_(std::move(timeline))
    {
    }

    // The core stays in update mode after reporting its outcome.
    void stayInUpdateMode() { leavesWhenFinished_ = false; }
    // Requests to enter update mode are taken but ignored.
    void ignoreEnterRequests() { ignoreEnter_ = true; }

    // Every word written to the trigger register, in order.
    const std::vector<std::uint32_t>& triggers() const { return triggers_; }
    // Whether APPLY was written, and the clock time of the first timeline step later than `now` (none
    // once the last step has passed). Read without the core's lock: for a caller on the thread that
    // talks to the core.
    bool applied() const { return appliedAt_.has_value(); }
    std::optional<core::TimePointNs> nextStepAfter(core::TimePointNs now) const;

    void beforeRead(SimulatedCore& core, std::uint32_t address, std::uint32_t count) override;
    void afterWrite(SimulatedCore& core, std::uint32_t address, std::span<const std::uint8_t> data) override;

private:
    std::uint32_t currentStatus() const;

    std::uint32_t initial_;
    std::vector<Step> timeline_;
    std::optional<core::TimePointNs> appliedAt_;
    std::vector<std::uint32_t> triggers_;
    bool leavesWhenFinished_ = true;
    bool ignoreEnter_ = false;
};

class LoaderScript640 : public CoreScript {
public:
    // Switches the core to the firmware (its map and status word; the identifier stays).
    explicit LoaderScript640(Firmware640 mainFirmware = Firmware640::USER) : main_(mainFirmware) {}

    // The byte at the address reads back with its bits flipped once it has been written (none: no
    // corruption).
    void corruptByteAt(std::optional<std::uint32_t> address) { corrupt_ = address; }
    // The main firmware restarts into itself when asked to restart into the loader.
    void loaderNotEntered() { loaderRefused_ = true; }

    // Each firmware the core ran after a reset, in order.
    const std::vector<Firmware640>& restarts() const { return restarts_; }

    void afterWrite(SimulatedCore& core, std::uint32_t address, std::span<const std::uint8_t> data) override;

private:
    void restartInto(SimulatedCore& core, Firmware640 firmware);

    Firmware640 main_;
    std::optional<std::uint32_t> corrupt_;
    bool loaderRefused_ = false;
    std::vector<Firmware640> restarts_;
};

} // namespace sim
