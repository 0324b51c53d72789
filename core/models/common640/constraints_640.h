#pragma once
// The constraints that status and connection put on other properties of the 640-class cores. A
// constraint can only take access away: the target keeps the bits its own status and the
// constraint's answer have in common.

#include "core/properties/property_adapter_base.h"
#include "core/properties/property_values.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

// Full access while STATUS holds a word whose bit 2 (trigger active) is set; none otherwise.
template <typename StatusWord>
PropertyAdapterBase::Status statusConstraint640(const PropertyValues::Transaction& transaction)
{
    const OptionalResult<StatusWord> status = transaction.getValue<StatusWord>(PropertyIds::STATUS);
    return status && status->isOk() && status->value().isTriggerActive() ? PropertyAdapterBase::Status::READ_WRITE
                                                                         : PropertyAdapterBase::Status::NONE;
}

// Full access while PLUGIN_TYPE holds a plug-in that talks over the UART: every one but ONVIF, VEZ and
// GIGE. None while the plug-in is not known.
PropertyAdapterBase::Status uartPluginConstraint640(const PropertyValues::Transaction& transaction);

} // namespace core
