#pragma once
// A plain device adapter whose value is one 32-bit word of the in-memory core, registered in a test
// property set with a value object without checks. Numbers and enumeration items are also written
// back as the word; other types (a status word) are only read.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/adapters/property_adapter_value_device_simple_impl.h"
#include "core/connection/device_words.h"
#include "support/test_properties.h"

namespace testing_support {

template <typename T>
std::shared_ptr<core::PropertyAdapterValueDeviceSimple<T>> addWordAdapter(
    TestProperties& properties, core::PropertyId id, std::uint32_t address,
    const core::PropertyAdapterBase::StatusFunction& status)
{
    using Adapter = core::PropertyAdapterValueDeviceSimple<T>;
    typename Adapter::Writer writer;
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        writer = [address](core::connection::IDeviceInterface* device, const T& value) {
            return writeWord(device, address, static_cast<std::uint32_t>(value));
        };
    }
    auto adapter = std::make_shared<Adapter>(
        id, status, properties.taskCreator(), core::connection::AddressRange{address, address + 3},
        [address](core::connection::IDeviceInterface* device) -> core::ValueResult<T> {
            const auto word = core::connection::readWord(device, address);
            if (!word.isOk()) {
                return core::errorAs<T>(word);
            }
            return T(word.value());
        },
        writer);
    properties.addValueAdapter(std::make_shared<core::PropertyValue<T>>(id), adapter);
    return adapter;
}

} // namespace testing_support
