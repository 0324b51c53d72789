/*
 * Builds a Red640A2 property set in direct mode for tests and lets a test bind it to a link later.
 * create makes one shared status, a RUDE protocol over it and a device interface whose memory
 * space is built for no device type. It then constructs the set through the private constructor,
 * sets its weak self and only then creates the adapters. attach swaps in the memory space for the
 * given type, sets the link and records the type through a connection-state transaction.
 */
#pragma once
// The Red640A2 property set in direct mode, attached to a link without identifying the core (the
// test names the device type), with its preset building and range check in reach.

#include <memory>
#include <optional>

#include "core/models/red640a2/properties_red640a2.h"

namespace testing_support {

class TestableRed640A2 : public core::PropertiesRed640A2 {
public:
    static std::shared_ptr<TestableRed640A2> create()
    {
        auto status = std::make_shared<core::connection::Status>();
        auto protocol = std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
        auto device = std::make_shared<core::DeviceInterfaceRed640A2>(
            0, protocol, core::MemorySpaceRed640A2(std::nullopt), status, STATUS_RANGE);
        std::shared_ptr<TestableRed640A2> properties(
            new TestableRed640A2(std::move(device), std::move(status), std::move(protocol)));
        properties->setWeakSelf(properties);
        properties->createAdapters();
        return properties;
    }

    void attach(std::shared_ptr<core::connection::IDataLinkInterface> link,
                const std::optional<core::DeviceType>& type)
    {
        getRed640A2DeviceInterface()->setMemorySpace(core::MemorySpaceRed640A2(type));
        setDataLink(std::move(link));
        createConnectionStateTransaction()->setDeviceType(type);
    }

    using PropertiesRed640A2::checkAddressRangeConflicts;
    using PropertiesRed640A2::builderContext;
    using PropertiesRed640A2::registerPair;

private:
    // Private, so a set can only be made through create, which performs the weak-self and adapter
    // setup that the constructor leaves out.
    TestableRed640A2(std::shared_ptr<core::DeviceInterfaceRed640A2> device,
                     std::shared_ptr<core::connection::Status> status,
                     std::shared_ptr<core::connection::ProtocolInterfaceRUDE> protocol)
        : PropertiesRed640A2(std::move(device), std::move(status), std::move(protocol), Mode::DIRECT, nullptr)
    {
    }
};

} // namespace testing_support
