#pragma once
// Logging set up at every level on both channels, with the lines captured in a buffer instead of the
// console, for tests that check log lines or just want a quiet run.

#include <string>

#include "logging/logging.h"
#include "support/log_capture.h"

namespace testing_support {

class CapturedLog {
public:
    CapturedLog() { logging::initLogging(&settings_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string text() { return capture_.text(); }

private:
    LogCapture capture_;
    logging::LoggingSettings settings_{logging::DEBUG, logging::DEBUG, {}};
};

} // namespace testing_support
