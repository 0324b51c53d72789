/*
 * Implements the two channel loggers and the setup of Boost.Log: a shared settings pointer, a
 * console sink on std::clog, and a filter that passes a record only when its channel's minimum
 * severity is met. The logging core is disabled from load until initLogging has stored the
 * settings, replaced the console sink and installed the filter; only then is it enabled.
 * makeChannelFilter copies the levels into the filter. A level change therefore takes effect only
 * when it, or an entry of filterUpdaters, runs again.
 */
#include "logging/logging.h"

#include <algorithm>
#include <iostream>

#include <boost/core/null_deleter.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/counter.hpp>
#include <boost/log/attributes/current_process_id.hpp>
#include <boost/log/attributes/current_thread_id.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/expressions/formatters/date_time.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/support/date_time.hpp>

namespace logging {

namespace blog = boost::log;

namespace {

LoggingSettings*& settingsPointer()
{
    // A function-local static, so it is already initialised to null when other files' static
    // initialisers reach it.
    static LoggingSettings* settings = nullptr;
    return settings;
}

// Boost.Log's core starts with a default sink that prints every record; until initLogging has
// installed ours and the channel filter, the core stays disabled, so nothing is written and no
// message text is built. Runs at load and again with the first use of a logger, whichever is first.
bool holdUntilInit()
{
    static const bool held = [] {
        if (!settingsPointer()) {
            // Skipped when initLogging has already stored settings, so a late first use does not
            // turn off a running setup.
            blog::core::get()->set_logging_enabled(false);
        }
        return true;
    }();
    return held;
}

[[maybe_unused]] const bool heldAtLoad = holdUntilInit();

boost::shared_ptr<blog::sinks::sink>& consoleSink()
{
    static boost::shared_ptr<blog::sinks::sink> sink;
    return sink;
}

LoggingSettings& defaultSettings()
{
    // Level 5 lies above FATAL: with these settings nothing passes on either channel.
    static LoggingSettings settings{static_cast<severityLevel>(5), static_cast<severityLevel>(5), {}};
    return settings;
}

} // namespace

std::ostream& operator<<(std::ostream& out, severityLevel level)
{
    switch (level) {
    case severityLevel::DEBUG:
        return out << "DEBUG";
    case severityLevel::INFO:
        return out << "INFO";
    case severityLevel::WARNING:
        return out << "WARNING";
    case severityLevel::CRITICAL:
        return out << "CRITICAL";
    case severityLevel::FATAL:
        return out << "FATAL";
    }
    // Reached for values outside the five named ones, such as the level 5 of the default settings.
    return out << "UNKNOWN";
}

ChannelLogger& connectionLogger()
{
    holdUntilInit();
    // Each logger carries its channel name as an attribute, which the channel filter matches.
    static ChannelLogger logger(blog::keywords::channel = std::string(CONNECTION_CHANNEL));
    return logger;
}

ChannelLogger& propertiesLogger()
{
    holdUntilInit();
    static ChannelLogger logger(blog::keywords::channel = std::string(PROPERTIES_CHANNEL));
    return logger;
}

LoggingSettings* currentSettings()
{
    return settingsPointer();
}

void makeChannelFilter()
{
    const LoggingSettings* settings = settingsPointer();
    if (!settings) {
        return;
    }
    const severityLevel connectionLevel = settings->connectionLevel;
    const severityLevel propertiesLevel = settings->propertiesLevel;
    blog::core::get()->set_filter([connectionLevel, propertiesLevel](const blog::attribute_value_set& values) {
        const auto channel = blog::extract<std::string>("Channel", values);
        const auto severity = blog::extract<severityLevel>("Severity", values);
        // A record missing either attribute, such as one from a logger without a channel, is
        // dropped.
        if (!channel || !severity) {
            return false;
        }
        if (*channel == CONNECTION_CHANNEL) {
            // Compared as numbers: with connectionLevel WARNING (2), WARNING, CRITICAL and FATAL
            // records pass and DEBUG and INFO do not.
            return static_cast<std::uint8_t>(*severity) >= static_cast<std::uint8_t>(connectionLevel);
        }
        if (*channel == PROPERTIES_CHANNEL) {
            return static_cast<std::uint8_t>(*severity) >= static_cast<std::uint8_t>(propertiesLevel);
        }
        return false;
    });
}

void initLogging(LoggingSettings* settings)
{
    // A null argument selects the process-wide defaults, with which every record is filtered out.
    settingsPointer() = settings ? settings : &defaultSettings();

    auto core = blog::core::get();
    core->add_global_attribute("LineID", blog::attributes::counter<unsigned int>(1));
    core->add_global_attribute("TimeStamp", blog::attributes::local_clock());
    core->add_global_attribute("ProcessID", blog::attributes::current_process_id());
    core->add_global_attribute("ThreadID", blog::attributes::current_thread_id());

    using Backend = blog::sinks::text_ostream_backend;
    auto backend = boost::make_shared<Backend>();
    backend->add_stream(boost::shared_ptr<std::ostream>(&std::clog, boost::null_deleter()));
    // The backend does not flush the stream after each record.
    backend->auto_flush(false);
    // Appends a line end unless the formatted text already ends with one.
    backend->set_auto_newline_mode(blog::sinks::auto_newline_mode::insert_if_missing);

    auto sink = boost::make_shared<blog::sinks::synchronous_sink<Backend>>(backend);
    namespace expr = blog::expressions;
    sink->set_formatter(expr::stream
                        << "[" << expr::format_date_time<boost::posix_time::ptime>("TimeStamp", "%d:%m:%Y-%H:%M:%S:%f")
                        << "][" << expr::attr<std::string>("Channel") << "]["
                        << expr::attr<severityLevel>("Severity") << "] " << expr::smessage);
    // One console sink whatever the number of calls: a second would write every line twice.
    if (consoleSink()) {
        core->remove_sink(consoleSink());
    }
    consoleSink() = sink;
    core->add_sink(sink);

    std::vector<void (*)()>& updaters = settingsPointer()->filterUpdaters;
    // Registered once, however many times initLogging runs with the same settings.
    if (std::find(updaters.begin(), updaters.end(), &makeChannelFilter) == updaters.end()) {
        updaters.push_back(&makeChannelFilter);
    }
    makeChannelFilter();
    // Enabled last, so no record is written before the sink and filter are in place.
    core->set_logging_enabled(true);
}

} // namespace logging
