#pragma once
// Diagnostic lines through Boost.Log: two channels ("CORE_CONNECTION" for the connection layer and
// device control, "CORE_PROPERTIES" for the property framework and the model sets), five severities,
// one console sink. The minimum severity per channel lives in LoggingSettings, which is shared with
// the hardware plug-in libraries. Nothing is written, and no message built, before initLogging.
//
// Log with LOG_CONNECTION(WARNING) << "text"; a rejected record never builds its message. The header
// and the LOG_ macros also work where DEBUG (or another severity name) is defined as a macro, as
// builds with -DDEBUG do.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_channel_logger.hpp>

namespace logging {

#pragma push_macro("DEBUG")
#pragma push_macro("INFO")
#pragma push_macro("WARNING")
#pragma push_macro("CRITICAL")
#pragma push_macro("FATAL")
#undef DEBUG
#undef INFO
#undef WARNING
#undef CRITICAL
#undef FATAL

enum class severityLevel : std::uint8_t {
    DEBUG = 0,
    INFO = 1,
    WARNING = 2,
    CRITICAL = 3,
    FATAL = 4,
};
// Callers write logging::DEBUG .. logging::FATAL.
using enum severityLevel;

// What the LOG_ macros name: their argument is pasted onto these, so a macro of the same name is
// never expanded there.
namespace levels {
inline constexpr severityLevel LEVEL_DEBUG = severityLevel::DEBUG;
inline constexpr severityLevel LEVEL_INFO = severityLevel::INFO;
inline constexpr severityLevel LEVEL_WARNING = severityLevel::WARNING;
inline constexpr severityLevel LEVEL_CRITICAL = severityLevel::CRITICAL;
inline constexpr severityLevel LEVEL_FATAL = severityLevel::FATAL;
} // namespace levels

#pragma pop_macro("FATAL")
#pragma pop_macro("CRITICAL")
#pragma pop_macro("WARNING")
#pragma pop_macro("INFO")
#pragma pop_macro("DEBUG")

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
// global attributes and the console sink on the standard log stream (replacing the sink of an earlier
// call, so no line is written twice), then registers and applies the channel filter. Until the first
// call the logging core is disabled: nothing is written and no message text is built.
void initLogging(LoggingSettings* settings);

// Installs the channel filter built from the current settings' levels, replacing any previous filter.
void makeChannelFilter();

// The settings of the latest initLogging call; null before the first.
LoggingSettings* currentSettings();

} // namespace logging

#define LOG_CONNECTION(severity) BOOST_LOG_SEV(::logging::connectionLogger(), ::logging::levels::LEVEL_##severity)
#define LOG_PROPERTIES(severity) BOOST_LOG_SEV(::logging::propertiesLogger(), ::logging::levels::LEVEL_##severity)
