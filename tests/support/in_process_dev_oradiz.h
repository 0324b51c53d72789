#pragma once
// The second hardware plug-in stood in for inside the test process: every open hands back a new
// in-memory link to the simulated core (on the injectable clock), unless a failure is queued. The
// opens are recorded with the clock's time, so tests can check when a reconnect reopened the link.

#include <deque>
#include <memory>
#include <vector>

#include "core/base/time_source.h"
#include "core/connection/hardware_plugins.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"

namespace testing_support {

class InProcessDevOradiz : public core::connection::IDevOradiz {
public:
    struct Open {
        core::connection::VezDevice device;
        core::Size frameSize;
        std::int32_t frameRate;
        core::TimePointNs at;
    };

    // The core must outlive the plug-in.
    explicit InProcessDevOradiz(sim::SimulatedCore& core) : core_(core) {}

    core::connection::PluginLinkResult open(const core::connection::VezDevice& device, core::Size frameSize,
                                            std::int32_t frameRate) override
    {
        opens.push_back({device, frameSize, frameRate, core::timeSource().now()});
        if (!failures.empty()) {
            core::VoidResult failure = failures.front();
            failures.pop_front();
            return core::connection::PluginLinkResult::createError(failure.getMessage(), failure.getDetail());
        }
        if (emptyLink) {
            return std::shared_ptr<core::connection::IDataLinkInterface>();
        }
        return std::shared_ptr<core::connection::IDataLinkInterface>(sim::InMemoryLink::to(core_));
    }

    std::vector<Open> opens;
    // Returned by the next opens, in order.
    std::deque<core::VoidResult> failures;
    // Succeed without handing over a link, as a faulty plug-in might.
    bool emptyLink = false;

private:
    sim::SimulatedCore& core_;
};

} // namespace testing_support
