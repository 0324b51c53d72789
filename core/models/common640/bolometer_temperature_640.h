#pragma once
// The bolometer temperature of the 640-class cores in degrees Celsius, derived from the offset DAC
// (CURRENT_VOFF_DAC) and the temperature ADC (BOLOMETER_TEMPERATURE_ADC) of the same transaction.

#include "core/adapters/property_adapter_value_derived.h"
#include "core/models/common640/adapter_builders_640.h"

namespace core {

// 473.04 - (voff / 6553.2 + adc / 8192 - 1) * 207.9. An error of either source gives "Invalid value!"
// with that source's detail, the offset DAC's first; a missing source gives no value.
OptionalResult<double> bolometerTemperature640(const OptionalResult<unsigned int>& voff,
                                               const OptionalResult<unsigned int>& adc,
                                               const PropertyValues::Transaction& transaction);

// BOLOMETER_TEMPERATURE_IN_CELSIUS of `set`, whose two sources must be registered already (else
// std::out_of_range "invalid map<K, T> key").
ValueAdapterPair makeBolometerTemperatureAdapter640(const Properties& set,
                                                    const PropertyAdapterBase::StatusFunction& statusFunction);

} // namespace core
