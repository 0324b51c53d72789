#pragma once
// Cancels a progress sequence once a condition that only the caller can see turns true (a user's
// interrupt that an interpreter noted, say), for a caller that cannot run a thread of its own to watch
// it. The condition is polled whenever the core reports progress on the notifier or asks the sequence
// whether it was cancelled. Owned by the caller for the length of one long call; what the polls read is
// shared with them, so a core thread that polls just as the call ends reaches no freed memory.

#include <functional>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/base/progress_controller.h"

namespace core {

class ProgressNotifier;

class PolledCancellation {
public:
    // Polls `condition` for the live sequence of the notifier. The condition is asked on whatever
    // thread reports or asks, with no progress lock held, possibly after this object is gone; it
    // answers true once the call should stop.
    PolledCancellation(const std::shared_ptr<ProgressNotifier>& notifier, std::function<bool()> condition);
    ~PolledCancellation();
    PolledCancellation(const PolledCancellation&) = delete;
    PolledCancellation& operator=(const PolledCancellation&) = delete;

    // The controller to hand to the long call.
    const ProgressController& controller() const { return controller_; }
    // Stops polling and lets go of the sequence: a poll that a core thread starts later does nothing,
    // and a later call on the same notifier starts a sequence of its own.
    void release();
    // True when the condition answered true since the last call; clears it.
    bool takeNoted();

private:
    struct State;

    std::shared_ptr<State> state_;
    ProgressController controller_;
    std::vector<boost::signals2::scoped_connection> connections_;
};

} // namespace core
