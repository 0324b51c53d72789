/*
 * Computes the bolometer temperature from two raw readings. It also wraps that formula in a
 * derived adapter fed by the set's two unsigned-int source adapters, which passes their current
 * results to bolometerTemperature640 each time.
 */
#include "core/models/common640/bolometer_temperature_640.h"

#include "core/base/standard_errors.h"
#include "core/types/property_ids.h"

namespace core {

OptionalResult<double> bolometerTemperature640(const OptionalResult<unsigned int>& voff,
                                               const OptionalResult<unsigned int>& adc,
                                               const PropertyValues::Transaction& /*transaction*/)
{
    // Errors are tested before absence. So an erroneous adc reading is reported even when voff has
    // no value.
    for (const OptionalResult<unsigned int>* source : {&voff, &adc}) {
        if (*source && !(*source)->isOk()) {
            return makeOptionalError<double>("Invalid value!", (*source)->getDetail());
        }
    }
    if (!voff || !adc) {
        return {};
    }
    // The factors are 1/6553.2 and 1/8192; the order of the operations is kept, as it decides the
    // last digit of the result.
    const double v = voff->value();
    const double a = adc->value();
    // For example, voff 0 and adc 8192 give 473.04 - (0 + 0) * 207.9 = 473.04, while voff 0 and
    // adc 0 give 473.04 + 207.9 = 680.94.
    return ValueResult<double>(473.04 - (v * 0.00015259720441921504 + (a * 0.0001220703125 - 1)) * 207.9);
}

ValueAdapterPair makeBolometerTemperatureAdapter640(const Properties& set,
                                                    const PropertyAdapterBase::StatusFunction& statusFunction)
{
    // Looks up a source adapter by id. If the adapter registered under that id has another value
    // type, dynamic_pointer_cast hands back a null pointer rather than throwing.
    const auto source = [&set](PropertyId id) {
        const auto& adapters = set.getAdapters();
        const auto entry = adapters.find(id);
        if (entry == adapters.end()) {
            throwInvalidMapKey();
        }
        return std::dynamic_pointer_cast<PropertyAdapterValue<unsigned int>>(entry->second);
    };
    // The value and its adapter both carry BOLOMETER_TEMPERATURE_IN_CELSIUS. The two sources are
    // bound in the order voff, then adc, which is the argument order of bolometerTemperature640.
    return {std::make_shared<PropertyValue<double>>(PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS),
            std::make_shared<PropertyAdapterValueDerivedFrom2<double, unsigned int, unsigned int>>(
                PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, statusFunction, set.getPropertyValues(),
                source(PropertyIds::CURRENT_VOFF_DAC), source(PropertyIds::BOLOMETER_TEMPERATURE_ADC),
                &bolometerTemperature640)};
}

} // namespace core
