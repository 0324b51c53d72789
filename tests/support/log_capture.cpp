/*
 * Points std::clog at a string stream for the capture's lifetime, resetting the logging core on
 * both ends and restoring the previous buffer last.
 */
#include "support/log_capture.h"

#include <iostream>

#include <boost/log/core.hpp>

namespace testing_support {

void resetLogging()
{
    std::clog.flush();
    auto core = boost::log::core::get();
    core->remove_all_sinks();
    core->reset_filter();
    // As at load: disabled until initLogging.
    core->set_logging_enabled(false);
}

LogCapture::LogCapture() : previous_(std::clog.rdbuf())
{
    resetLogging();
    std::clog.rdbuf(captured_.rdbuf());
}

LogCapture::~LogCapture()
{
    resetLogging();
    // This runs after resetLogging, so no sink is writing through std::clog when the buffer is
    // swapped back.
    std::clog.rdbuf(previous_);
}

std::string LogCapture::text()
{
    std::clog.flush();
    return captured_.str();
}

} // namespace testing_support
