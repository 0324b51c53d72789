#pragma once
// A subclass of the Dod640 set assembled the way PropertiesDod640::create assembles the set, for
// tests that reach its protected builders. T offers a public constructor taking the device
// interface, status and protocol client, and makes setWeakSelf and createAdapters reachable.

#include <memory>
#include <optional>

#include "core/models/dod640/properties_dod640.h"

namespace testing_support {

template <typename T>
std::shared_ptr<T> createDod640Set()
{
    auto status = std::make_shared<core::connection::Status>();
    auto protocol = std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
    auto device = std::make_shared<core::DeviceInterfaceDod640>(0, protocol, core::MemorySpaceDod640(std::nullopt),
                                                                status, core::PropertiesDod640::STATUS_RANGE);
    auto properties = std::make_shared<T>(std::move(device), std::move(status), std::move(protocol));
    properties->setWeakSelf(properties);
    properties->createAdapters();
    return properties;
}

} // namespace testing_support
