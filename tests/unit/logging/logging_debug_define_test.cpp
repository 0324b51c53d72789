// Programs built with -DDEBUG (and similar defines) include the logging header and use its macros.
#define DEBUG 1
#define INFO
// With INFO defined as empty and FATAL as another token, the log lines below only print the right
// severity names if the logging macros take their severity argument without expanding it.
#define FATAL FATAL_BUILD

#include "logging/logging.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

TEST(LoggingDebugDefineTest, MacrosWorkWhereSeverityNamesAreDefined)
{
    testing_support::LogCapture capture;
    // Both channels are set to level 0, which the expectations show lets DEBUG records through.
    logging::LoggingSettings settings{logging::severityLevel{0}, logging::severityLevel{0}, {}};
    logging::initLogging(&settings);
    LOG_CONNECTION(DEBUG) << "debug line";
    LOG_PROPERTIES(INFO) << "info line";
    LOG_PROPERTIES(FATAL) << "fatal line";
    const std::string text = capture.text();
    EXPECT_NE(text.find("[CORE_CONNECTION][DEBUG] debug line"), std::string::npos);
    EXPECT_NE(text.find("[CORE_PROPERTIES][INFO] info line"), std::string::npos);
    EXPECT_NE(text.find("[CORE_PROPERTIES][FATAL] fatal line"), std::string::npos);
    // DEBUG must still be 1 after the logging header, so the header neither undefines nor
    // redefines it.
    EXPECT_EQ(DEBUG, 1);
}

} // namespace
