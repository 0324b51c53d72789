// Each model's identification against a core whose identifier and status words come from the input,
// so every identification meets identifiers and status words of any shape. A success must name one
// of the model's own device types, and a failure must say why.
//
// Input: 4 identifier bytes, then the status word of the 640-class cores (at 0xC) and that of the
// 1280-class core (at 0x8), little-endian; missing bytes are zero.
//
// The identifications run as an attach runs them, in the exclusive transaction of a connection-state
// transaction, on a small property set over the test memory device that serves the whole run: the
// attach of the whole model sets around them (their serial protocol, every property's access for
// the new device type) took nearly all of each input's time and reads nothing of the core's answers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/types/device_types.h"
#include "support/memory_device.h"
#include "support/test_properties.h"

namespace {

using Identify = std::function<core::ValueResult<core::DeviceType>(
    const core::Properties::ConnectionExclusiveTransaction&, core::ProgressController)>;

struct Model {
    const char* name;
    Identify identify;
    std::vector<core::DeviceType> deviceTypes;
};

const std::vector<Model>& models()
{
    static const std::vector<Model> all{
        {"Dod640", &core::PropertiesDod640::identifyDevice,
         {core::DeviceTypeDod640::USER, core::DeviceTypeDod640::ADMIN, core::DeviceTypeDod640::LOADER}},
        {"Red640A2", &core::PropertiesRed640A2::identifyDevice,
         {core::DeviceTypeRed640A2::USER, core::DeviceTypeRed640A2::ADMIN, core::DeviceTypeRed640A2::LOADER}},
        {"Zoz1280", &core::PropertiesZoz1280::identifyDevice,
         {core::DeviceTypeZoz1280::ADMIN, core::DeviceTypeZoz1280::USER}},
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto device = std::make_shared<testing_support::MemoryDevice>();
    static const auto properties = testing_support::TestProperties::create(device);

    std::uint8_t input[12] = {};
    std::copy_n(data, std::min(size, sizeof input), input);
    device->setBytes(0x0, std::vector<std::uint8_t>(input, input + 4));
    device->setBytes(0xC, std::vector<std::uint8_t>(input + 4, input + 8));
    device->setBytes(core::PropertiesZoz1280::STATUS_ADDRESS, std::vector<std::uint8_t>(input + 8, input + 12));

    for (const Model& model : models()) {
        const auto state = properties->createConnectionStateTransaction();
        const core::ValueResult<core::DeviceType> identified =
            model.identify(state->getConnectionExclusiveTransaction(), core::ProgressController());
        if (!identified.isOk()) {
            if (identified.getMessage().empty()) {
                throw std::logic_error(std::string(model.name) + ": a failed identification without message");
            }
            continue;
        }
        if (std::find(model.deviceTypes.begin(), model.deviceTypes.end(), identified.value()) ==
            model.deviceTypes.end()) {
            throw std::logic_error(std::string(model.name) + ": identified as another model's device type");
        }
    }
    return 0;
}
