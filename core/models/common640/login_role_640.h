#pragma once
// The LOGIN_ROLE value of the 640-class cores, derived from the STATUS value the transaction holds:
// the role of the device type that bits 3-4 of the status word select.

#include "core/base/result.h"
#include "core/properties/property_values.h"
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

} // namespace core
