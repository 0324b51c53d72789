// Loading the hardware plug-ins from a folder: the fake test plug-ins load and answer through their
// interfaces, and a folder without them gives Boost.DLL's load failure with the handle left empty.

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/connection/plugin_library.h"
#include "support/sim_core_runner.h"
#include "support/temporary_directory.h"
#include "support/test_paths.h"

namespace {

using core::connection::loadDevOradiz;
using core::connection::loadEbusPlugin;

TEST(PluginLibraryTest, LoadsTheTestPluginsAndTheirLinksReachTheCore)
{
    ::setenv("ZIRUDE_FAKE_GIGE_DEVICES",
             R"([{"connectionID": "a", "serialNumber": "S1", "available": true},
                 {"connectionID": "b", "serialNumber": "S2", "available": false}])",
             1);
    boost::dll::shared_library ebusLibrary;
    const auto ebus = loadEbusPlugin(ebusLibrary, ZIRUDE_TEST_PLUGIN_DIR, nullptr);
    ASSERT_TRUE(ebus.isOk()) << ebus.getMessage();
    ASSERT_NE(ebus.value(), nullptr);
    EXPECT_TRUE(ebusLibrary.is_loaded());
    const auto devices = ebus.value()->findDevices();
    ::unsetenv("ZIRUDE_FAKE_GIGE_DEVICES");
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].connectionID, "a");
    EXPECT_FALSE(devices[1].available);

    boost::dll::shared_library vezLibrary;
    const auto vez = loadDevOradiz(vezLibrary, ZIRUDE_TEST_PLUGIN_DIR, nullptr);
    ASSERT_TRUE(vez.isOk()) << vez.getMessage();
    ASSERT_NE(vez.value(), nullptr);

    testing_support::SimCoreThread simulator;
    const auto link = vez.value()->open({simulator.portPath(), 0, 0}, core::Size{640, 480}, 60);
    ASSERT_TRUE(link.isOk()) << link.getMessage();
    EXPECT_TRUE(link.value()->isOpen());
    // Seen through the plug-in, the link is a plain byte link: no baud rate, no video.
    EXPECT_EQ(dynamic_cast<core::connection::IDataLinkWithBaudrate*>(link.value().get()), nullptr);
    EXPECT_EQ(dynamic_cast<core::IStreamSource*>(link.value().get()), nullptr);
    EXPECT_FALSE(vez.value()->open({"/nonexistent/port", 0, 0}, core::Size{640, 480}, 60).isOk());
}

TEST(PluginLibraryTest, AFolderWithoutThePluginGivesTheLoadFailure)
{
    testing_support::TemporaryDirectory empty;
    boost::dll::shared_library library;
    const auto ebus = loadEbusPlugin(library, empty.path(), nullptr);
    ASSERT_FALSE(ebus.isOk());
    EXPECT_EQ(ebus.getMessage().rfind("boost::dll::shared_library::load() failed", 0), 0u) << ebus.getMessage();
    EXPECT_FALSE(library.is_loaded());
    EXPECT_FALSE(loadDevOradiz(library, empty.path(), nullptr).isOk());
}

} // namespace
