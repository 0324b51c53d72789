#pragma once
// Captures what the console sinks write to the standard log stream, and resets logging to its
// load-time state (no sinks, no filter, disabled) before and after, so tests do not see each other's sinks.

#include <sstream>
#include <streambuf>
#include <string>

#include "logging/logging.h"

namespace testing_support {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything written so far (the log stream is flushed first).
    std::string text();

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

// Removes all sinks and the filter of the logging core and disables it, as before initLogging.
void resetLogging();

} // namespace testing_support
