// Moving a core and the host's port to another bit rate, for each model, against the simulated core
// on an in-memory serial link that only carries bytes while both ends run at the same rate.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/uart_baudrate_change.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "support/baudrate_link.h"
#include "support/captured_log.h"

namespace {

using core::Baudrate;
using core::VoidResult;
using Exclusive = core::Properties::ConnectionExclusiveTransaction;
using Ids = core::PropertyIds;

// One model as these tests drive it.
struct Model {
    const char* name;
    std::function<void(sim::SimulatedCore&)> become;
    std::function<std::shared_ptr<core::Properties>()> create;
    std::function<VoidResult(core::Properties&, std::shared_ptr<core::connection::IDataLinkInterface>)> attach;
    std::function<VoidResult(const Exclusive&, Baudrate::Item)> setBaudrate;
    std::function<std::shared_ptr<core::connection::IDataLinkInterface>(core::Properties&)> link;
    // Connects the slot to the set's connectionLost.
    std::function<boost::signals2::scoped_connection(core::Properties&, std::function<void()>)> onLost;
};

template <typename Set>
Model model(const char* name, std::function<void(sim::SimulatedCore&)> become)
{
    return {name, std::move(become),
            [] {
                if constexpr (std::is_same_v<Set, core::PropertiesZoz1280>) {
                    return std::shared_ptr<core::Properties>(Set::create(core::Properties::Mode::DIRECT, nullptr, nullptr));
                } else {
                    return std::shared_ptr<core::Properties>(Set::create(core::Properties::Mode::DIRECT, nullptr));
                }
            },
            [](core::Properties& properties, std::shared_ptr<core::connection::IDataLinkInterface> link) {
                auto& set = dynamic_cast<Set&>(properties);
                return set.setDeviceInterface(set.createConnectionStateTransaction(), link, {});
            },
            &Set::setBaudrate,
            [](core::Properties& properties) -> std::shared_ptr<core::connection::IDataLinkInterface> {
                auto& set = dynamic_cast<Set&>(properties);
                if constexpr (std::is_same_v<Set, core::PropertiesZoz1280>) {
                    return set.dataLink;
                } else {
                    return set.getDataLink();
                }
            },
            [](core::Properties& properties, std::function<void()> slot) -> boost::signals2::scoped_connection {
                return dynamic_cast<Set&>(properties).connectionLost.connect(std::move(slot));
            }};
}

std::vector<Model> models()
{
    return {model<core::PropertiesDod640>("Dod640", [](sim::SimulatedCore& c) { sim::becomeDod640(c, sim::Firmware640::USER); }),
            model<core::PropertiesRed640A2>("Red640A2", [](sim::SimulatedCore& c) { sim::becomeRed640A2(c, sim::Firmware640::ADMIN); }),
            model<core::PropertiesZoz1280>("Zoz1280", [](sim::SimulatedCore& c) { sim::becomeZoz1280(c); })};
}

class BaudrateChangeTest : public ::testing::Test {
protected:
    // The core on a link at 115200 bit/s.
    std::shared_ptr<core::Properties> connect(const Model& m, sim::SimulatedCore& simCore)
    {
        m.become(simCore);
        simCore.setLineRate(115200);
        link = std::make_shared<testing_support::BaudrateLink>(simCore, Baudrate::B_115200);
        std::shared_ptr<core::Properties> properties = m.create();
        EXPECT_TRUE(m.attach(*properties, link).isOk());
        return properties;
    }
    static std::size_t writes(const sim::SimulatedCore& simCore)
    {
        std::size_t count = 0;
        for (const auto& request : simCore.requests()) {
            count += request.getCommand() == static_cast<std::uint8_t>(core::connection::RUDEPacket::Command::WRITE);
        }
        return count;
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    std::shared_ptr<testing_support::BaudrateLink> link;
};

TEST_F(BaudrateChangeTest, TheSameRateWritesNothingAndDropsTheHeldRate)
{
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        sim::SimulatedCore simCore;
        const auto properties = connect(m, simCore);
        const Exclusive exclusive = properties->createConnectionExclusiveTransaction(false);
        const auto& transaction = exclusive.getPropertiesTransaction();
        auto* held = dynamic_cast<core::PropertyValue<Baudrate::Item>*>(
            transaction.getValuesTransaction().getValue(Ids::UART_BAUDRATE_CURRENT));
        ASSERT_NE(held, nullptr);
        held->setValue(core::ValueResult<Baudrate::Item>(Baudrate::B_115200));
        ASSERT_TRUE(transaction.getValuesTransaction().getValue(Ids::UART_BAUDRATE_CURRENT)->hasValue());
        const std::size_t before = writes(simCore);
        EXPECT_TRUE(m.setBaudrate(exclusive, Baudrate::B_115200).isOk());
        EXPECT_EQ(writes(simCore), before);
        EXPECT_FALSE(transaction.getValuesTransaction().getValue(Ids::UART_BAUDRATE_CURRENT)->hasValue());
    }
}

TEST_F(BaudrateChangeTest, TheRegisterTakesTheModelsValueAndBothEndsMove)
{
    struct Case {
        int model;
        Baudrate::Item item;
        std::uint32_t word; // at 0x400
        std::uint32_t bitRate;
    };
    // 640-class: the item number as four bytes; Zoz1280: the rate's position among its three.
    const Case cases[] = {
        {0, Baudrate::B_921600, 7, 921600}, {1, Baudrate::B_3000000, 9, 3000000}, {2, Baudrate::B_3000000, 2, 3000000},
        {2, Baudrate::B_921600, 1, 921600},
    };
    for (const Case& c : cases) {
        const Model m = models()[c.model];
        SCOPED_TRACE(std::string(m.name) + " " + std::to_string(c.bitRate));
        sim::SimulatedCore simCore;
        const auto properties = connect(m, simCore);
        sim::setRegister(simCore, 0x400, 0xFFFFFFFF);
        const std::size_t before = simCore.requests().size();
        const VoidResult result = m.setBaudrate(properties->createConnectionExclusiveTransaction(false), c.item);
        EXPECT_TRUE(result.isOk()) << result.getMessage();
        // The register write, then one identification: its identifier and status reads.
        EXPECT_EQ(simCore.requests().size() - before, 3u);
        EXPECT_EQ(sim::registerWord(simCore, 0x400), c.word);
        EXPECT_EQ(link->getBaudrate().value(), c.item);
        EXPECT_EQ(simCore.lineRate(), c.bitRate);
    }
}

TEST_F(BaudrateChangeTest, ARateTheModelDoesNotOfferIsRefusedBeforeAnythingIsWritten)
{
    // Each model offers 115200, 921600 and 3000000 bit/s; its register would take the others, and a
    // core moved to one of them reads "Value out of range!" from then on, or is out of reach.
    const Baudrate::Item refused[] = {Baudrate::B_460800, Baudrate::B_9600, static_cast<Baudrate::Item>(99),
                                      static_cast<Baudrate::Item>(-1)};
    for (const Model& m : models()) {
        for (const Baudrate::Item item : refused) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(static_cast<int>(item)));
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            const std::uint32_t stored = sim::registerWord(simCore, 0x400);
            const std::size_t before = writes(simCore);
            try {
                m.setBaudrate(properties->createConnectionExclusiveTransaction(false), item);
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& error) {
                EXPECT_STREQ(error.what(), "invalid map<K, T> key");
            }
            EXPECT_EQ(writes(simCore), before);
            EXPECT_EQ(sim::registerWord(simCore, 0x400), stored);
            // The core still answers at the old rate.
            EXPECT_EQ(link->getBaudrate().value(), Baudrate::B_115200);
            EXPECT_TRUE(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600).isOk());
        }
    }
}

TEST_F(BaudrateChangeTest, Failures)
{
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        {
            // A core that stays at its rate is looked for five seconds, then given up.
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            simCore.setBaudrateRegister([](std::uint32_t) { return std::nullopt; });
            const core::TimePointNs start = clock.now();
            EXPECT_EQ(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600),
                      VoidResult::createError("Set baudrate failed!", "baudrate: 921600 - invalid device type"));
            EXPECT_GE(clock.now() - start, core::milliseconds(5000));
            EXPECT_EQ(link->getBaudrate().value(), Baudrate::B_921600);
        }
        {
            // A refused register write leaves the host port where it was.
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            simCore.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS, 10)
                                    .only(core::connection::RUDEPacket::Command::WRITE));
            EXPECT_FALSE(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600).isOk());
            EXPECT_EQ(link->getBaudrate().value(), Baudrate::B_115200);
        }
        {
            // A port that cannot run at the rate hands back its own error before the core is told it.
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            const std::uint32_t stored = sim::registerWord(simCore, 0x400);
            const std::size_t before = writes(simCore);
            link->switchError = VoidResult::createError("Port error!", "ioctl");
            EXPECT_EQ(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600),
                      link->switchError);
            EXPECT_EQ(writes(simCore), before);
            EXPECT_EQ(sim::registerWord(simCore, 0x400), stored);
            EXPECT_EQ(link->getBaudrate().value(), Baudrate::B_115200);
            // Nothing moved, so the set stays attached and the core answers at the old rate.
            EXPECT_EQ(m.link(*properties), link);
            EXPECT_TRUE(properties->createConnectionExclusiveTransaction(false)
                            .readDataSimpleAndWait<std::uint8_t>(0x400, 4)
                            .isOk());
        }
        {
            // Over a link without a bit rate (a plug-in's) nothing is tried.
            sim::SimulatedCore simCore;
            m.become(simCore);
            const auto properties = m.create();
            ASSERT_TRUE(m.attach(*properties, sim::InMemoryLink::to(simCore)).isOk());
            const std::size_t before = writes(simCore);
            EXPECT_EQ(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600),
                      VoidResult::createError("Unable to set baudrate - no uart connection!", ""));
            EXPECT_EQ(writes(simCore), before);
        }
    }
}

TEST_F(BaudrateChangeTest, AFailedChangeKeepsTheSetAttachedOnlyWhileBothEndsAreAtTheOldRate)
{
    using Command = core::connection::RUDEPacket::Command;
    const VoidResult portError = VoidResult::createError("Port error!", "ioctl");
    using Injection = std::function<void(sim::SimulatedCore&, testing_support::BaudrateLink&)>;
    // The host port fails from its switch after the first `switches` of the change on.
    const auto portFailsAfter = [&portError](unsigned switches) -> Injection {
        return [&portError, switches](sim::SimulatedCore&, testing_support::BaudrateLink& port) {
            port.switchError = portError;
            port.switchesBeforeError = switches;
        };
    };
    const auto faultOnWrites = [](sim::Fault fault) -> Injection {
        return [fault](sim::SimulatedCore& simCore, testing_support::BaudrateLink&) {
            simCore.injectFault(fault.only(Command::WRITE));
        };
    };
    const VoidResult notFound = VoidResult::createError("Set baudrate failed!", "baudrate: 921600 - invalid device type");
    struct Case {
        const char* name;
        Injection fault;
        std::string message;
        bool kept;               // the set stays attached
        bool registerMoved;      // 0x400 no longer holds the word it held before
        Baudrate::Item coreRate; // the core's line rate afterwards
        Baudrate::Item portRate; // the host port's afterwards
    };
    const Case cases[] = {
        // Both ends are known to be at the old rate: the port refused the rate before the core heard
        // of it, or the core answered the write with a refusal, so at the old rate.
        {"port refuses the rate", portFailsAfter(0), "Port error!", true, false, Baudrate::B_115200,
         Baudrate::B_115200},
        {"core refuses the address", faultOnWrites(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS, 10)),
         "Write error!", true, false, Baudrate::B_115200, Baudrate::B_115200},
        {"core refuses the value", faultOnWrites(sim::Fault::errorStatus(sim::Status::INCORRECT_VALUE, 10)),
         "Write error!", true, false, Baudrate::B_115200, Baudrate::B_115200},
        // Busy answers until the write gives up.
        {"core stays busy", faultOnWrites(sim::Fault::busy(100)), "Camera is busy!", true, false, Baudrate::B_115200,
         Baudrate::B_115200},
        // The ends may be apart from here on.
        // The port takes the new rate on trial and cannot go back; the core never heard of it.
        {"switch back fails", portFailsAfter(1), "Port error!", false, false, Baudrate::B_115200, Baudrate::B_921600},
        // The core may have taken the rate before its answer was lost: here it did, and the retries at
        // the old rate go unheard.
        {"answer to the register write garbled", faultOnWrites(sim::Fault::badChecksum()), "Too many errors!", false,
         true, Baudrate::B_921600, Baudrate::B_115200},
        {"register write unanswered", faultOnWrites(sim::Fault::silence(10)), "Too many errors!", false, false,
         Baudrate::B_115200, Baudrate::B_115200},
        // The core was told the new rate and the port cannot follow.
        {"port fails after the register write", portFailsAfter(2), "Port error!", false, true, Baudrate::B_921600,
         Baudrate::B_115200},
        // The core took the word but stayed at its rate, so it is not found at the new one.
        {"core not found at the new rate",
         [](sim::SimulatedCore& simCore, testing_support::BaudrateLink&) {
             simCore.setBaudrateRegister([](std::uint32_t) { return std::nullopt; });
         },
         notFound.getMessage(), false, true, Baudrate::B_115200, Baudrate::B_921600},
    };
    for (const Model& m : models()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            const std::uint32_t stored = sim::registerWord(simCore, 0x400);
            c.fault(simCore, *link);
            int losses = 0;
            const boost::signals2::scoped_connection counted = m.onLost(*properties, [&losses] { ++losses; });
            const VoidResult result = m.setBaudrate(properties->createConnectionExclusiveTransaction(false),
                                                    Baudrate::B_921600);
            EXPECT_EQ(result.getMessage(), c.message);
            if (result.getMessage() == notFound.getMessage()) {
                EXPECT_EQ(result, notFound);
            }
            simCore.clearFaults();
            link->switchError = VoidResult::createOk();
            EXPECT_EQ(sim::registerWord(simCore, 0x400) != stored, c.registerMoved);
            EXPECT_EQ(simCore.lineRate(), static_cast<std::uint32_t>(core::baudrateToBitRate(c.coreRate)));
            EXPECT_EQ(link->getBaudrate().value(), c.portRate);

            if (c.kept) {
                EXPECT_EQ(m.link(*properties), link);
                EXPECT_EQ(losses, 0);
            } else {
                // The set says so as for a link found lost, once its transaction has ended, and the
                // next call finds no connection instead of talking at the wrong rate.
                EXPECT_EQ(losses, 1);
                EXPECT_EQ(m.link(*properties), nullptr);
                const Exclusive next = properties->createConnectionExclusiveTransaction(false);
                const auto read = next.readDataSimpleAndWait<std::uint8_t>(0x400, 4);
                EXPECT_EQ(read.getMessage(), "Read error!");
                EXPECT_EQ(read.getDetail(), "No connection! No protocol interface set or max packet size 0");
                EXPECT_EQ(m.setBaudrate(next, Baudrate::B_3000000),
                          VoidResult::createError("Unable to set baudrate - no uart connection!", ""));
            }
            if (!c.kept) {
                // A port opened at the core's rate serves again.
                link = std::make_shared<testing_support::BaudrateLink>(simCore, c.coreRate);
                const VoidResult reattached = m.attach(*properties, link);
                ASSERT_TRUE(reattached.isOk()) << reattached.getMessage();
            }
            // The core answers at the rate it runs at, with the register as it holds it.
            const auto again = properties->createConnectionExclusiveTransaction(false)
                                   .readDataSimpleAndWait<std::uint8_t>(0x400, 4);
            ASSERT_TRUE(again.isOk()) << again.getMessage();
            EXPECT_EQ(again.value(), simCore.memory().peek(0x400, 4));
        }
    }
}

TEST_F(BaudrateChangeTest, TheSearchAtTheNewRateEndsByItsDeadline)
{
    using Command = core::connection::RUDEPacket::Command;
    // An identification under way when the deadline passes stops before its next request: the search
    // ends within one request (1 s) and one busy pause (0.5 s) after the deadline.
    constexpr core::DurationNs LATEST = core::BAUDRATE_SEARCH_DEADLINE + core::milliseconds(1500);
    const struct {
        const char* name;
        std::function<void(sim::SimulatedCore&)> fault;
    } cases[] = {
        // Every request at the new rate goes unheard and waits out its deadline.
        {"the core stays at its rate", [](sim::SimulatedCore& simCore) {
             simCore.setBaudrateRegister([](std::uint32_t) { return std::nullopt; });
         }},
        // Each identification would wait out 10 s of busy answers.
        {"the core stays busy at the new rate", [](sim::SimulatedCore& simCore) {
             simCore.injectFault(sim::Fault::busy(10'000).only(Command::READ));
         }},
    };
    for (const Model& m : models()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            sim::SimulatedCore simCore;
            const auto properties = connect(m, simCore);
            c.fault(simCore);
            const core::TimePointNs start = clock.now();
            EXPECT_EQ(m.setBaudrate(properties->createConnectionExclusiveTransaction(false), Baudrate::B_921600),
                      VoidResult::createError("Set baudrate failed!", "baudrate: 921600 - invalid device type"));
            EXPECT_GE(clock.now() - start, core::BAUDRATE_SEARCH_DEADLINE);
            EXPECT_LE(clock.now() - start, LATEST);
            EXPECT_EQ(m.link(*properties), nullptr);
        }
    }
}

} // namespace
