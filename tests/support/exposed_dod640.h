#pragma once
// The Dod640 property set in direct mode with its protected builders in reach, so tests and
// benchmarks can register the properties they work on and attach the simulated core.

#include <memory>

#include "core/models/dod640/properties_dod640.h"

namespace testing_support {

class ExposedDod640 : public core::PropertiesDod640 {
public:
    static std::shared_ptr<ExposedDod640> create()
    {
        auto status = std::make_shared<core::connection::Status>();
        auto protocol = std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
        auto device = std::make_shared<core::DeviceInterfaceDod640>(0, protocol, core::MemorySpaceDod640(std::nullopt),
                                                                    status, STATUS_RANGE);
        std::shared_ptr<ExposedDod640> properties(
            new ExposedDod640(std::move(device), std::move(status), std::move(protocol)));
        properties->setWeakSelf(properties);
        properties->createAdapters();
        return properties;
    }

    using PropertiesDod640::addDPRAdapters;
    using PropertiesDod640::addPalettesAdapters;
    using PropertiesDod640::builderContext;
    using PropertiesDod640::registerPair;

private:
    ExposedDod640(std::shared_ptr<core::DeviceInterfaceDod640> device, std::shared_ptr<core::connection::Status> status,
                  std::shared_ptr<core::connection::ProtocolInterfaceRUDE> protocol)
        : PropertiesDod640(std::move(device), std::move(status), std::move(protocol), Mode::DIRECT, nullptr)
    {
    }
};

} // namespace testing_support
