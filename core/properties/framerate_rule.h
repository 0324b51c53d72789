#pragma once
// The frame-rate rules of the article number: a core may be locked to its lowest frame-rate class
// (FPS_LOCK), and the current frame rate must not exceed the maximum its article number names. Each
// is the rule of a validator over two held inputs (nothing, an error, or a value).

#include "core/base/result.h"
#include "core/properties/ranked_validation_result.h"
#include "core/types/enumerations.h"

namespace core {

// FPS_8_57 always passes. Otherwise, with both inputs present: an error in the framerate gives
// "Invalid max framerate!", else an error in the lock "Invalid FPS lock!" (empty details); a true lock
// gives "Cannot set higher framerate while lock is active!" ("FPS_LOCK is true but framerate value is
// {}", the frames per second). A missing input is not ready: "unknown fps lock" when the framerate is
// present, else "unknown max framerate".
RankedValidationResult framerateLockValidator(const OptionalResult<bool>& fpsLock,
                                              const OptionalResult<Framerate::Item>& framerate);

// The current frame rate against the article number's maximum, checked in this order: a missing
// maximum ("unknown max framerate") or framerate ("unknown framerate") is not ready; an erroneous
// maximum gives "Invalid max framerate!"; an erroneous framerate passes (its own error shows); a rate
// above the maximum gives "Invalid framerate!" ("Framerate exceeds the article-number maximum.").
RankedValidationResult validateFramerate(const OptionalResult<Framerate::Item>& framerate,
                                         const OptionalResult<Framerate::Item>& maximum);

} // namespace core
