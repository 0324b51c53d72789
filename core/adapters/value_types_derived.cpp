// Adapter templates for the values computed from other properties: the login role from each core
// model's status word, the production date from the serial number and the bolometer temperature
// from two raw readings.

#include <string>

#include "core/adapters/property_adapter_value_derived_impl.h"
#include "core/types/enumerations.h"
#include "core/types/status_dod640.h"
#include "core/types/status_red640a2.h"
#include "core/types/status_zoz1280.h"

template class core::PropertyAdapterValueDerived<core::LoginRole::Item>;
template class core::PropertyAdapterValueDerived<std::string>;
template class core::PropertyAdapterValueDerived<double>;

template class core::PropertyAdapterValueDerivedFrom1<core::LoginRole::Item, core::StatusDod640>;
template class core::PropertyAdapterValueDerivedFrom1<core::LoginRole::Item, core::StatusRed640A2>;
template class core::PropertyAdapterValueDerivedFrom1<core::LoginRole::Item, core::StatusZoz1280>;
template class core::PropertyAdapterValueDerivedFrom1<std::string, std::string>;
template class core::PropertyAdapterValueDerivedFrom2<double, unsigned int, unsigned int>;
