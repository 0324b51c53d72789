#pragma once
// The STATUS property of the 640-class cores: the status word read from register 0xC..0xF, printed
// as its readiness, never written.

#include <memory>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/connection/device_words.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/types/property_ids.h"

namespace core {

inline constexpr AddressRange STATUS_RANGE_640{0x0000000C, 0x0000000F};

// StatusWord is the model's status word class; a failed read is the property's result unchanged.
template <typename StatusWord>
ValueAdapterPair makeStatusAdapter640(const Properties::AdapterTaskCreator& taskCreator,
                                      const PropertyAdapterBase::StatusFunction& statusFunction)
{
    return {std::make_shared<PropertyValue<StatusWord>>(PropertyIds::STATUS, nullptr,
                                                        [](const StatusWord& status) { return status.readyDetail(); }),
            std::make_shared<PropertyAdapterValueDeviceSimple<StatusWord>>(
                PropertyIds::STATUS, statusFunction, taskCreator, AddressRanges(STATUS_RANGE_640),
                [](connection::IDeviceInterface* device) -> ValueResult<StatusWord> {
                    const ValueResult<std::uint32_t> word = connection::readWord(device, STATUS_RANGE_640);
                    if (!word.isOk()) {
                        return errorAs<StatusWord>(word);
                    }
                    return StatusWord(word.value());
                },
                nullptr)};
}

} // namespace core
