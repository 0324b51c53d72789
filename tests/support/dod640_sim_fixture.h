#pragma once
// The Dod640 set in direct mode with the simulated core on an in-memory link, on the fake clock and
// with the log captured: attach with a firmware and read a property fresh from the core.

#include <memory>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/dod640/properties_dod640.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"

namespace testing_support {

class Dod640SimFixture : public ::testing::Test {
protected:
    // Makes the core a Dod640 running the firmware and attaches it; the identification's result.
    core::VoidResult attach(sim::Firmware640 firmware)
    {
        sim::becomeDod640(core, firmware);
        const auto state = properties->createConnectionStateTransaction();
        return properties->setDeviceInterface(state, link, {});
    }

    template <typename T>
    core::OptionalResult<T> read(core::PropertyId id)
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link = sim::InMemoryLink::to(core);
    std::shared_ptr<core::PropertiesDod640> properties =
        core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
};

} // namespace testing_support
