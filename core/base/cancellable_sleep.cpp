/*
 * Checks for a cancel before each step, sleeps no longer than CANCEL_CHECK_STEP, then checks once
 * more; for example, 250 ms sleeps 100, 100 and 50.
 */
#include "core/base/cancellable_sleep.h"

#include <algorithm>

namespace core {

bool sleepUnlessCancelled(DurationNs duration, const ProgressController& progress)
{
    for (DurationNs left = duration; left > 0; left -= CANCEL_CHECK_STEP) {
        if (progress.isCancelled()) {
            return true;
        }
        timeSource().sleepFor(std::min(left, CANCEL_CHECK_STEP));
    }
    return progress.isCancelled();
}

} // namespace core
