#pragma once
// The progress of a long call that Ctrl-C can stop. The call keeps the interpreter lock, so Python runs
// no signal handler until the call returns. The call's transactions hold a property set's lock, and a
// handler may call back into the manager, so no handler runs inside the call either: whenever the core
// reports progress or asks whether it was cancelled on the calling thread, an interrupt that arrived is
// only taken from the interpreter and noted, and the call's progress sequence is cancelled, so the core
// stops at that cancellation check or its next one. Once the call has returned or raised (every
// transaction ended), run() runs the program's SIGINT handler once on the calling thread, as the
// interpreter would have, without recording the signal a second time: an exception the handler raises
// is what the call raises; a handler that returns lets the call end as it ended, normally with its own
// cancellation error. Other signals are left to Python.

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/base/polled_cancellation.h"
#include "core/base/progress_controller.h"
#include "core/base/progress_notifier.h"
#include "python/instance_guard.h"

namespace python {

class InterruptibleProgress {
public:
    // A sequence of a notifier of its own.
    InterruptibleProgress();
    // The live sequence of the notifier (a property set's, whose progress tasks then see the cancel).
    explicit InterruptibleProgress(const std::shared_ptr<core::ProgressNotifier>& notifier);
    InterruptibleProgress(const InterruptibleProgress&) = delete;
    InterruptibleProgress& operator=(const InterruptibleProgress&) = delete;

    // The controller to hand to the long call.
    const core::ProgressController& controller() const { return cancellation_.controller(); }

    // Runs the call, then the SIGINT handler for an interrupt noted during it. The call must leave no
    // transaction open when it returns: the handler may use the manager, and nothing of the call
    // touches the manager after it.
    template <typename Call>
    auto run(Call&& call) -> std::invoke_result_t<Call&>;

private:
    // Runs the SIGINT handler for a noted interrupt; raises what it raised.
    void runInterruptHandlers();

    core::PolledCancellation cancellation_;
};

template <typename Call>
auto InterruptibleProgress::run(Call&& call) -> std::invoke_result_t<Call&>
{
    using Result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<Result>) {
        run([&] {
            call();
            return true;
        });
    } else {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(call());
        } catch (...) {
            failure = std::current_exception();
        }
        cancellation_.release();
        runInterruptHandlers();
        if (failure) {
            std::rethrow_exception(failure);
        }
        return std::move(*result);
    }
}

} // namespace python
