#include "core/types/device_type.h"

namespace core {

namespace {

// Built on first use, so the list exists before the first registration whatever the order in which
// the translation units initialise.
std::vector<DeviceType>& registeredDeviceTypes()
{
    static std::vector<DeviceType> all;
    return all;
}

} // namespace

DeviceType DeviceType::create()
{
    std::vector<DeviceType>& all = registeredDeviceTypes();
    const DeviceType created(all.size());
    all.push_back(created);
    return created;
}

const std::vector<DeviceType>& DeviceType::getAll()
{
    return registeredDeviceTypes();
}

} // namespace core
