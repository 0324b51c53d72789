// The article number in flash of the 640-class cores, over the real serial stack against the simulated
// core on a thread behind a pseudo-terminal: a field edit whose held article number fails its check
// leaves the core's text as it was, and the first frame-rate edit after a connect reads the frame-rate
// lock itself and obeys it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/identity_640.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using Ids = core::PropertyIds;
using core::VoidResult;

constexpr std::uint32_t FPS_LOCK_ADDRESS = 0x220;
constexpr std::uint32_t FLASH_ARTICLE_NUMBER_ADDRESS = 0xD0800134;

std::vector<std::uint8_t> text32(const std::string& text)
{
    std::vector<std::uint8_t> bytes(32, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

// An admin core of the model with the article number (live and in flash), attached over the port.
template <typename Set>
struct AdminCore {
    AdminCore(const std::string& article, std::uint32_t lock)
        : simCore([&](sim::SimulatedCore& core) {
              if constexpr (std::is_same_v<Set, core::PropertiesDod640>) {
                  sim::becomeDod640(core, sim::Firmware640::ADMIN);
              } else {
                  sim::becomeRed640A2(core, sim::Firmware640::ADMIN);
              }
              sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, article);
              sim::setRegister(core, FPS_LOCK_ADDRESS, lock);
          })
    {
        const auto state = set->createConnectionStateTransaction();
        connected = set->connectUart(state, core::connection::getSerialPortInfo(simCore.portPath()),
                                     core::Baudrate::B_3000000, {});
    }
    ~AdminCore() { set->disconnectInNewTransaction(); }

    // The refusal before any transfer, or the transfer's outcome.
    template <typename T>
    VoidResult write(core::PropertyId id, const T& value)
    {
        const auto transaction = set->createTransaction();
        const VoidResult accepted = transaction.template setValue<T>(id, value);
        return accepted.isOk() ? transaction.getLastWriteResult(id) : accepted;
    }
    std::vector<std::uint8_t> flashArticleNumber()
    {
        return simCore.core().inspect(
            [](sim::SimulatedCore& core) { return core.memory().peek(FLASH_ARTICLE_NUMBER_ADDRESS, 32); });
    }

    testing_support::SimCoreThread simCore;
    std::shared_ptr<Set> set = Set::create(core::Properties::Mode::DIRECT, nullptr);
    VoidResult connected = VoidResult::createOk();
};

TEST(ArticleNumber640EndToEndTest, AFieldEditOnAnArticleNumberThatFailsItsCheckWritesNothing)
{
    testing_support::CapturedLog log;
    AdminCore<core::PropertiesDod640> admin("DOD640-R-S-E34-30", 0);
    ASSERT_TRUE(admin.connected.isOk());
    // The lock cannot be read, so the held article number fails its check for a lasting reason; the
    // defaults must not be written over the fields the edit does not touch.
    admin.simCore.core().injectFault(sim::Fault::errorStatus(sim::Status::INCORRECT_VALUE, 1000)
                                         .only(core::connection::RUDEPacket::Command::READ)
                                         .at(FPS_LOCK_ADDRESS));
    EXPECT_EQ(admin.write(Ids::FOCUS_TYPE_IN_FLASH, core::Focus::MOTORIC_E25).getMessage(), "Invalid FPS lock!");
    EXPECT_EQ(admin.flashArticleNumber(), text32("DOD640-R-S-E34-30"));
}

template <typename Set>
void expectTheFirstFramerateEditReadsTheLock()
{
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        AdminCore<Set> admin("DOD640-N-P-H25-9", locked ? 1 : 0);
        ASSERT_TRUE(admin.connected.isOk());
        const VoidResult written = admin.write(Ids::MAX_FRAMERATE_IN_FLASH, core::Framerate::FPS_30);
        if (locked) {
            EXPECT_EQ(written.getMessage(), "Cannot set higher framerate while lock is active!");
            EXPECT_EQ(admin.flashArticleNumber(), text32("DOD640-N-P-H25-9"));
        } else {
            EXPECT_TRUE(written.isOk()) << written.getMessage();
            EXPECT_EQ(admin.flashArticleNumber(), text32("DOD640-N-P-H25-30"));
        }
    }
}

TEST(ArticleNumber640EndToEndTest, TheFirstFramerateEditAfterAConnectReadsTheLock)
{
    testing_support::CapturedLog log;
    {
        SCOPED_TRACE("Dod640");
        expectTheFirstFramerateEditReadsTheLock<core::PropertiesDod640>();
    }
    {
        SCOPED_TRACE("Red640A2");
        expectTheFirstFramerateEditReadsTheLock<core::PropertiesRed640A2>();
    }
}

} // namespace
