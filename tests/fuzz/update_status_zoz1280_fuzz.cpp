// The 1280-class core's firmware-update status word as the host watches it after asking the core to
// apply a package: any sequence of words, known or not, at any pace, against the simulated core on the
// fake clock.
//
// Input: byte 0 the status word before the apply request, then pairs [seconds after the previous
// step][status word] of the core's timeline. The apply must end (the fuzzer's time-out catches a
// watch that never does), succeed only when the core reported OK and left update mode, and fail
// with a message otherwise.
//
// The watch polls every 100 ms and gives a running step two minutes: on an exact fake clock a single
// input could cost thousands of exchanges, nearly all of them reading a status that has not changed.
// The harness's sleeps overrun instead, as on a loaded host, up to just before the core's next status
// step (and past every deadline once the timeline is over): the watch still reads every step, and a
// step that outlasts a deadline is still read after it expired, at a few exchanges per step.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/base/time_source.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/targets/firmware_update_zoz1280.h"
#include "core/types/firmware_update_status.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "sim/update_scripts.h"

namespace {

using Step = sim::UpdateScriptZoz1280::Step;

class SteppingClock : public core::ManualTimeSource {
public:
    void follow(const sim::UpdateScriptZoz1280* script) { script_ = script; }

    void sleepFor(core::DurationNs duration) override
    {
        // A sleep for nothing (a link read whose answer is there) stays one.
        const core::TimePointNs asked = core::saturatingAdd(now(), duration);
        if (duration <= 0 || script_ == nullptr || !script_->applied()) {
            set(asked);
            return;
        }
        const std::optional<core::TimePointNs> next = script_->nextStepAfter(now());
        set(std::max(asked, next ? *next - 1 : core::saturatingAdd(now(), PAST_EVERY_DEADLINE)));
    }

private:
    // Longer than any wait of the update (two minutes for a running step).
    static constexpr core::DurationNs PAST_EVERY_DEADLINE = core::milliseconds(600'000);

    const sim::UpdateScriptZoz1280* script_ = nullptr;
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

// One link and set for the run, attached once as the target object stays connected between updates:
// attaching identifies the core and builds the set's descriptor adapters, which would cost more than
// most watches. Each input gets a core of its own behind the link, identical to the one attached.
struct Fixture {
    std::shared_ptr<sim::InMemoryLink> link = std::make_shared<sim::InMemoryLink>();
    std::shared_ptr<UpdateSet> set = UpdateSet::create();

    Fixture()
    {
        sim::SimulatedCore core;
        sim::becomeZoz1280(core);
        link->setPeer([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
        if (!set->setDeviceInterface(set->createConnectionStateTransaction(), link, {}).isOk()) {
            throw std::logic_error("attach failed");
        }
        link->setPeer({});
        link->forgetWrites();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static SteppingClock clock;
    static const core::ScopedTimeSource installed(clock);
    static Fixture fixture;
    std::vector<Step> timeline;
    core::DurationNs after = 0;
    bool okReported = false;
    for (std::size_t i = 1; i + 1 < size; i += 2) {
        after += core::milliseconds(std::int64_t{data[i]} * 1000);
        timeline.push_back({after, data[i + 1]});
        okReported = okReported || core::isUpdateStatusOk(data[i + 1]);
    }
    sim::SimulatedCore simulated;
    sim::becomeZoz1280(simulated);
    // In update mode with the package uploaded, as the update leaves the core before applying it.
    std::vector<std::uint8_t> status = simulated.memory().peek(sim::STATUS_WORD_ADDRESS_ZOZ1280, 4);
    status[0] = static_cast<std::uint8_t>(status[0] | sim::UPDATE_MODE_BIT_ZOZ1280);
    simulated.memory().poke(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
    const auto script = std::make_shared<sim::UpdateScriptZoz1280>(data[0], timeline);
    simulated.setScript(script);
    clock.follow(script.get());
    fixture.link->setPeer([&simulated](std::span<const std::uint8_t> bytes) { return simulated.receive(bytes); });

    core::VoidResult applied;
    {
        const auto transaction = fixture.set->createConnectionExclusiveTransaction(false);
        applied = core::runUpdateTriggerZoz1280(transaction, core::APPLY_UPDATE, {});
    }
    clock.follow(nullptr);
    fixture.link->setPeer({});
    // The run's link keeps nothing of the input, so libFuzzer's leak check has nothing to chase.
    fixture.link->forgetWrites();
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
