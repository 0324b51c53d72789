#pragma once
// The LOGIN_ROLE value of the 640-class cores, derived from the STATUS value the transaction holds:
// the role of the device type that bits 3-4 of the status word select.

#include <memory>

#include "core/adapters/property_adapter_value_derived.h"
#include "core/base/result.h"
#include "core/base/standard_errors.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/properties/properties.h"
#include "core/properties/property_value.h"
#include "core/properties/property_values.h"
#include "core/types/property_ids.h"
#include "core/types/device_types.h"
#include "core/types/enumerations.h"

namespace core {

// No STATUS value: no role either. A STATUS error: "Status error!" with an empty detail. A word:
// LOADER, ADMIN or USER for the device type it selects, NONE when it selects none.
template <typename StatusWord>
OptionalResult<LoginRole::Item> deriveLoginRole640(const OptionalResult<StatusWord>& status,
                                                   const PropertyValues::Transaction& /*transaction*/)
{
    if (!status) {
        return {};
    }
    if (!status->isOk()) {
        return makeOptionalError<LoginRole::Item>("Status error!", "");
    }
    return ValueResult<LoginRole::Item>(loginRoleOf(status->value().getDeviceType()));
}

// LOGIN_ROLE for `set`, derived from its STATUS adapter, readable with the given status function and
// never written; its value allows every role with its display text. A set without STATUS raises
// std::out_of_range "invalid map<K, T> key"; a STATUS of another value type leaves the role without a
// source.
template <typename StatusWord>
ValueAdapterPair makeLoginRoleAdapter640(const Properties& set, const PropertyAdapterBase::StatusFunction& statusFunction)
{
    const auto& adapters = set.getAdapters();
    const auto status = adapters.find(PropertyIds::STATUS);
    if (status == adapters.end()) {
        throwInvalidMapKey();
    }
    return {std::make_shared<PropertyValueEnum<LoginRole::Item>>(PropertyIds::LOGIN_ROLE, enumItemNames<LoginRole>()),
            std::make_shared<PropertyAdapterValueDerivedFrom1<LoginRole::Item, StatusWord>>(
                PropertyIds::LOGIN_ROLE, statusFunction, set.getPropertyValues(),
                std::dynamic_pointer_cast<PropertyAdapterValue<StatusWord>>(status->second),
                &deriveLoginRole640<StatusWord>)};
}

} // namespace core
