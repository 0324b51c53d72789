/*
 * Two validators over held inputs: one enforces the frame-rate lock, the other keeps the frame
 * rate within the article number's maximum. Each checks in a fixed order, and the first matching
 * case decides between not ready, an error and success.
 */
#include "core/properties/framerate_rule.h"

#include "core/base/format.h"
#include "core/types/article_number.h"

namespace core {

RankedValidationResult framerateLockValidator(const OptionalResult<bool>& fpsLock,
                                              const OptionalResult<Framerate::Item>& framerate)
{
    // Checked before presence and errors, so FPS_8_57 passes even when the lock is missing or
    // holds an error.
    if (framerate && framerate->isOk() && framerate->value() == Framerate::FPS_8_57) {
        return RankedValidationResult::createOk();
    }
    if (!fpsLock || !framerate) {
        // Example: lock missing and framerate present gives "unknown fps lock"; framerate missing
        // gives "unknown max framerate", whatever the lock holds.
        return RankedValidationResult::createNotReady(framerate ? "unknown fps lock" : "unknown max framerate");
    }
    if (!framerate->isOk()) {
        return RankedValidationResult::createError("Invalid max framerate!", "");
    }
    if (!fpsLock->isOk()) {
        return RankedValidationResult::createError("Invalid FPS lock!", "");
    }
    // A false lock allows any framerate.
    if (!fpsLock->value()) {
        return RankedValidationResult::createOk();
    }
    return RankedValidationResult::createError(
        "Cannot set higher framerate while lock is active!",
        format("FPS_LOCK is true but framerate value is {}", framerateToFps(framerate->value())));
}

RankedValidationResult validateFramerate(const OptionalResult<Framerate::Item>& framerate,
                                         const OptionalResult<Framerate::Item>& maximum)
{
    if (!maximum) {
        return RankedValidationResult::createNotReady("unknown max framerate");
    }
    if (!framerate) {
        return RankedValidationResult::createNotReady("unknown framerate");
    }
    // The maximum is checked first, so when both inputs hold errors the maximum's error is the one
    // reported.
    if (!maximum->isOk()) {
        return RankedValidationResult::createError("Invalid max framerate!", "");
    }
    if (!framerate->isOk()) {
        return RankedValidationResult::createOk();
    }
    // Compared as frames per second, not by enumeration order.
    if (framerateToFps(framerate->value()) > framerateToFps(maximum->value())) {
        return RankedValidationResult::createError("Invalid framerate!",
                                                   "Framerate exceeds the article-number maximum.");
    }
    return RankedValidationResult::createOk();
}

} // namespace core
