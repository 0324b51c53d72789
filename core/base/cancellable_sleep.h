#pragma once
// A pause between attempts that the caller's cancel ends early: a wait of seconds would otherwise
// hold a cancelled call that long.

#include "core/base/progress_controller.h"
#include "core/base/time_source.h"

namespace core {

// The longest sleep between two looks at the cancel.
inline constexpr DurationNs CANCEL_CHECK_STEP = milliseconds(100);

// Sleeps on the time source for `duration`, in steps of at most CANCEL_CHECK_STEP, looking at the
// cancel of `progress` before each step and at the end. True as soon as it is cancelled, false after
// the whole duration without a cancel.
bool sleepUnlessCancelled(DurationNs duration, const ProgressController& progress);

} // namespace core
