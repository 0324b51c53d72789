#pragma once
// Diagnostic lines through Boost.Log: two channels ("CORE_CONNECTION" for the connection layer and
// device control, "CORE_PROPERTIES" for the property framework and the model sets), five severities,
// one console sink per initLogging call. The minimum severity per channel lives in LoggingSettings,
// which is shared with the hardware plug-in libraries.
//
// Log with LOG_CONNECTION(WARNING) << "text"; a rejected record never builds its message.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>

namespace logging {

enum severityLevel : std::uint8_t {
    DEBUG = 0,
    INFO = 1,
    WARNING = 2,
    CRITICAL = 3,
    FATAL = 4,
};

// "DEBUG" .. "FATAL"; any other value prints as "UNKNOWN".
std::ostream& operator<<(std::ostream& out, severityLevel level);

struct LoggingSettings {
    severityLevel connectionLevel;
    severityLevel propertiesLevel;
    // Each entry re-applies one logging core's filter from the current levels.
    std::vector<void (*)()> filterUpdaters;
};

using ChannelLogger = boost::log::sources::severity_channel_logger_mt<severityLevel, std::string>;

inline constexpr const char* CONNECTION_CHANNEL = "CORE_CONNECTION";
inline constexpr const char* PROPERTIES_CHANNEL = "CORE_PROPERTIES";

ChannelLogger& connectionLogger();
ChannelLogger& propertiesLogger();

// Sets logging up: stores the settings (the default record with levels 5, 5 when null), adds the
// global attributes and one console sink on the standard log stream, then registers and applies the
// channel filter. Each call adds a further sink.
void initLogging(LoggingSettings* settings);

// Installs the channel filter built from the current settings' levels, replacing any previous filter.
void makeChannelFilter();

// The settings of the latest initLogging call; null before the first.
LoggingSettings* currentSettings();

} // namespace logging

#define LOG_CONNECTION(severity) BOOST_LOG_SEV(::logging::connectionLogger(), ::logging::severity)
#define LOG_PROPERTIES(severity) BOOST_LOG_SEV(::logging::propertiesLogger(), ::logging::severity)
