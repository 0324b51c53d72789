// The 1280-class core's firmware-update status word as the host watches it after asking the core to
// apply a package: any sequence of words, known or not, at any pace, against the simulated core on the
// fake clock.
//
// Input: byte 0 the status word before the apply request, then pairs [seconds after the previous
// step][status word] of the core's timeline. The apply must end (the fuzzer's time-out catches a
// watch that never does), succeed only when the core reported OK and left update mode, and fail
// with a message otherwise.
//
// The watch polls every 100 ms and gives a running step two minutes: on the exact fake clock a single
// input could cost over a thousand exchanges. The harness's sleeps overrun twenty-fold, as on a loaded
// host, which keeps every deadline and cuts the polls to a twentieth.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/base/time_source.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/targets/firmware_update_zoz1280.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "sim/update_scripts.h"

namespace {

using Step = sim::UpdateScriptZoz1280::Step;

class OverrunningClock : public core::ManualTimeSource {
public:
    void sleepFor(core::DurationNs duration) override { ManualTimeSource::sleepFor(duration * 20); }
};

// The property set without its builders: the update reads and writes its registers through the
// connection itself, and a set without adapters attaches with the identification alone.
class UpdateSet : public core::PropertiesZoz1280 {
public:
    static std::shared_ptr<UpdateSet> create()
    {
        std::shared_ptr<UpdateSet> set(new UpdateSet(createDeviceGraph(), Mode::DIRECT, nullptr, nullptr));
        set->setWeakSelf(set);
        return set;
    }

private:
    using PropertiesZoz1280::PropertiesZoz1280;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static OverrunningClock clock;
    static const core::ScopedTimeSource installed(clock);
    // One set for the run, attached to each input's core as the target object keeps its set across
    // connections.
    static const std::shared_ptr<UpdateSet> set = UpdateSet::create();
    std::vector<Step> timeline;
    core::DurationNs after = 0;
    bool okReported = false;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        after += core::milliseconds(std::int64_t{data[i]} * 1000);
        timeline.push_back({after, data[i + 1]});
        okReported = okReported || data[i + 1] == 5;
    }
    sim::SimulatedCore simulated;
    sim::becomeZoz1280(simulated);
    // In update mode with the package uploaded, as the update leaves the core before applying it.
    std::vector<std::uint8_t> status = simulated.memory().peek(sim::STATUS_WORD_ADDRESS_ZOZ1280, 4);
    status[0] = static_cast<std::uint8_t>(status[0] | sim::UPDATE_MODE_BIT_ZOZ1280);
    simulated.memory().poke(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
    simulated.setScript(std::make_shared<sim::UpdateScriptZoz1280>(data[0], timeline));
    const auto link = sim::InMemoryLink::to(simulated);
    if (!set->setDeviceInterface(set->createConnectionStateTransaction(), link, {}).isOk()) {
        throw std::logic_error("attach failed");
    }

    core::VoidResult applied;
    {
        const auto transaction = set->createConnectionExclusiveTransaction(false);
        applied = core::runUpdateTriggerZoz1280(transaction, core::APPLY_UPDATE, {});
    }
    if (!set->setDeviceInterface(set->createConnectionStateTransaction(), nullptr, {}).isOk()) {
        throw std::logic_error("detach failed");
    }
    if (applied.isOk()) {
        const bool inUpdateMode =
            (simulated.memory().peek(sim::STATUS_WORD_ADDRESS_ZOZ1280, 1)[0] & sim::UPDATE_MODE_BIT_ZOZ1280) != 0;
        if (!okReported || inUpdateMode) {
            throw std::logic_error("an update succeeded without the core reporting OK and leaving update mode");
        }
    } else if (applied.getMessage().empty()) {
        throw std::logic_error("a failed update without message");
    }
    return 0;
}
