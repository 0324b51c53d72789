/*
 * Tests the logging setup end to end through a captured output stream: line layout, per-channel
 * level filtering, the silent defaults, level changes applied through updaters, and repeated
 * setup. It also checks that filtered records never build their message. Each test calls
 * initLogging with its own settings before it logs, so none depends on levels left behind by
 * another. The death test runs in a fresh process to observe the state before any setup.
 */
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "logging/logging.h"
#include "support/log_capture.h"

namespace {

using logging::LoggingSettings;
using testing_support::LogCapture;

// A bracketed timestamp of fixed digit groups ending in six fractional digits, then the channel
// tag, the severity tag and the message. regex_match needs the whole capture to be exactly this
// one line with a single line end.
const std::regex kLine(R"(\[\d{2}:\d{2}:\d{4}-\d{2}:\d{2}:\d{2}:\d{6}\]\[CORE_CONNECTION\]\[CRITICAL\] running reset\n)");

TEST(LoggingTest, LineFormat)
{
    LogCapture capture;
    LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    logging::initLogging(&settings);
    LOG_CONNECTION(CRITICAL) << "running reset";
    EXPECT_TRUE(std::regex_match(capture.text(), kLine)) << capture.text();
}

TEST(LoggingTest, MessageEndingWithLineEndGetsNoSecondOne)
{
    LogCapture capture;
    LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    logging::initLogging(&settings);
    // The message already ends in a line end, so the line must not get a second one; the search
    // for "\n\n" checks that.
    LOG_PROPERTIES(INFO) << "done\n";
    const std::string text = capture.text();
    EXPECT_NE(text.find("[CORE_PROPERTIES][INFO] done\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST(LoggingTest, UnknownSeverityPrintsUnknown)
{
    LogCapture capture;
    LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    logging::initLogging(&settings);
    // 7 has no name, so the severity tag prints as UNKNOWN.
    BOOST_LOG_SEV(logging::connectionLogger(), static_cast<logging::severityLevel>(7)) << "odd";
    EXPECT_NE(capture.text().find("[CORE_CONNECTION][UNKNOWN] odd"), std::string::npos) << capture.text();
}

TEST(LoggingTest, PerChannelFiltering)
{
    struct Case {
        logging::severityLevel connection;
        logging::severityLevel properties;
        logging::severityLevel record;
        bool connectionWritten;
        bool propertiesWritten;
    };
    const auto five = static_cast<logging::severityLevel>(5);
    // The rows show that a record at exactly the channel's level is written and one below it is
    // not. Level 5 drops even FATAL, so it lies above every named level.
    const Case cases[] = {
        {five, five, logging::FATAL, false, false},
        {logging::DEBUG, five, logging::DEBUG, true, false},
        {logging::WARNING, logging::WARNING, logging::INFO, false, false},
        {logging::WARNING, logging::WARNING, logging::WARNING, true, true},
        {logging::WARNING, logging::WARNING, logging::FATAL, true, true},
        {five, logging::CRITICAL, logging::CRITICAL, false, true},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        LoggingSettings settings{c.connection, c.properties, {}};
        logging::initLogging(&settings);
        BOOST_LOG_SEV(logging::connectionLogger(), c.record) << "conn";
        BOOST_LOG_SEV(logging::propertiesLogger(), c.record) << "prop";
        const std::string text = capture.text();
        EXPECT_EQ(text.find("] conn") != std::string::npos, c.connectionWritten) << text;
        EXPECT_EQ(text.find("] prop") != std::string::npos, c.propertiesWritten) << text;
    }
}

TEST(LoggingTest, DefaultSettingsWriteNothing)
{
    LogCapture capture;
    logging::initLogging(nullptr);
    ASSERT_NE(logging::currentSettings(), nullptr);
    // The default connection level is 5, which drops every named severity, so both FATAL lines
    // write nothing.
    EXPECT_EQ(logging::currentSettings()->connectionLevel, static_cast<logging::severityLevel>(5));
    LOG_CONNECTION(FATAL) << "x";
    LOG_PROPERTIES(FATAL) << "y";
    EXPECT_EQ(capture.text(), "");
}

TEST(LoggingTest, LevelChangesApplyOnlyThroughTheUpdaters)
{
    LogCapture capture;
    const auto five = static_cast<logging::severityLevel>(5);
    LoggingSettings settings{five, five, {}};
    logging::initLogging(&settings);
    // initLogging registers exactly one updater in the settings it was given.
    ASSERT_EQ(settings.filterUpdaters.size(), 1u);

    // Changing the field alone leaves the active filter at 5, so "before" is dropped until the
    // updaters run.
    settings.connectionLevel = logging::DEBUG;
    LOG_CONNECTION(DEBUG) << "before";
    for (auto update : settings.filterUpdaters) {
        update();
    }
    LOG_CONNECTION(DEBUG) << "after";
    const std::string text = capture.text();
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_NE(text.find("after"), std::string::npos);
}

TEST(LoggingTest, RepeatedInitReplacesTheSink)
{
    LogCapture capture;
    LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    logging::initLogging(&settings);
    // A second call must replace the sink and the updater list rather than add to them, or "once"
    // would appear twice and two updaters would be registered.
    logging::initLogging(&settings);
    LOG_PROPERTIES(WARNING) << "once";
    const std::string text = capture.text();
    const auto first = text.find("once");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("once", first + 1), std::string::npos);
    EXPECT_EQ(settings.filterUpdaters.size(), 1u);
}

// In a process that never called initLogging, a record of any severity writes nothing to either
// standard stream and does not build its message.
void logBeforeInit()
{
    // What the test framework has buffered is not the logger's.
    std::cout.flush();
    std::fflush(nullptr);
    std::FILE* sink = std::tmpfile();
    // Both descriptors now point into the temporary file, so any byte the logger writes to either
    // stream lands there. A setup failure exits with 2 so the child never reports success by
    // mistake.
    if (!sink || ::dup2(::fileno(sink), STDOUT_FILENO) < 0 || ::dup2(::fileno(sink), STDERR_FILENO) < 0) {
        std::_Exit(2);
    }
    int built = 0;
    auto message = [&] {
        ++built;
        return std::string("early");
    };
    LOG_CONNECTION(DEBUG) << message();
    LOG_PROPERTIES(FATAL) << message();
    std::cout.flush();
    std::clog.flush();
    std::fflush(nullptr);
    // The temporary file starts empty, so its current offset equals the number of bytes written
    // through the redirected descriptors.
    const off_t written = ::lseek(::fileno(sink), 0, SEEK_CUR);
    // _Exit ends the child without running exit handlers, so only the logger's own output counts.
    // Code 0 means no message was built and no byte was written.
    std::_Exit(built == 0 && written == 0 ? 0 : 1);
}

TEST(LoggingDeathTest, NothingIsWrittenBeforeInit)
{
    // The threadsafe style re-executes the test binary for the child, so the child is a process in
    // which initLogging has never run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(logBeforeInit(), testing::ExitedWithCode(0), "");
}

TEST(LoggingTest, RejectedRecordDoesNotBuildItsMessage)
{
    LogCapture capture;
    LoggingSettings settings{logging::CRITICAL, logging::CRITICAL, {}};
    logging::initLogging(&settings);
    int built = 0;
    auto expensive = [&] {
        ++built;
        return std::string("costly");
    };
    // DEBUG is below CRITICAL, so expensive() must not run; the operands after << are evaluated
    // only once the filter accepts the record.
    LOG_CONNECTION(DEBUG) << expensive();
    EXPECT_EQ(built, 0);
    LOG_CONNECTION(CRITICAL) << expensive();
    EXPECT_EQ(built, 1);
}

} // namespace
