#pragma once
// The 1280-class property set against the simulated core on an in-memory link, on the fake clock:
// attaching, and typed reads and writes of one property through a transaction. Probe is the property
// set without its builders, so a test registers just the properties it looks at.

#include <memory>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"

namespace testing_support {

class Zoz1280Probe : public core::PropertiesZoz1280 {
public:
    static std::shared_ptr<Zoz1280Probe> create()
    {
        std::shared_ptr<Zoz1280Probe> probe(new Zoz1280Probe(createDeviceGraph(), Mode::DIRECT, nullptr, nullptr));
        probe->setWeakSelf(probe);
        return probe;
    }

    using PropertiesZoz1280::addBoolDeviceValueSimpleAdapter;
    using PropertiesZoz1280::addDoubleDeviceValueSimpleAdapter;
    using PropertiesZoz1280::addEnumDeviceValueSimpleAdapter;
    using PropertiesZoz1280::addStringDeviceValueSimpleAdapter;
    using PropertiesZoz1280::addUnsignedDeviceValueSimpleAdapter;
    using PropertiesZoz1280::volatilePropertyIds;

private:
    using PropertiesZoz1280::PropertiesZoz1280;
};

class Zoz1280Fixture : public ::testing::Test {
protected:
    using Flags = core::PropertiesZoz1280::DeviceFlags;
    using Modes = core::PropertiesZoz1280::ModeFlags;
    using Command = core::connection::RUDEPacket::Command;
    // Status words of a core in the admin and the user firmware.
    static constexpr std::uint32_t ADMIN = sim::ADMIN_BIT_ZOZ1280;
    static constexpr std::uint32_t USER = 0;

    Zoz1280Fixture() { sim::becomeZoz1280(core); }

    core::VoidResult attach(core::PropertiesZoz1280& set)
    {
        const auto state = set.createConnectionStateTransaction();
        return set.setDeviceInterface(state, link, {});
    }

    // Read anew from the core.
    template <typename T>
    core::OptionalResult<T> read(core::Properties& set, core::PropertyId id)
    {
        const auto transaction = set.createTransaction();
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    // The refusal before any task, or the outcome of the write task.
    template <typename T>
    core::VoidResult write(core::Properties& set, core::PropertyId id, const T& value)
    {
        const auto transaction = set.createTransaction();
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        EXPECT_NE(adapter, nullptr) << id.getName();
        if (adapter == nullptr) {
            return core::VoidResult::createError("no adapter", "");
        }
        const core::VoidResult accepted = adapter->setValue(value, transaction.getValuesTransaction());
        return accepted.isOk() ? adapter->getLastWriteResult() : accepted;
    }

    std::uint32_t word(std::uint32_t address) const
    {
        const std::vector<std::uint8_t> bytes = core.memory().peek(address, 4);
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    void setWord(std::uint32_t address, std::uint32_t value)
    {
        std::vector<std::uint8_t> bytes;
        sim::appendLittleEndian32(bytes, value);
        core.memory().poke(address, bytes);
    }

    std::size_t requestsWith(Command command) const { return core.requestCount(command); }

    CapturedLog log;
    ::core::ManualTimeSource clock;
    ::core::ScopedTimeSource installed{clock};
    mutable sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link = sim::InMemoryLink::to(core);
};

} // namespace testing_support
