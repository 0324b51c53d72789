#pragma once
// The typed face of an adapter whose value has type T. Callers holding a PropertyAdapterBase reach
// it by a run-time down-cast; a cast to another value type yields no adapter. The device, derived and
// component adapters build on it, and every one of them shares the operations below: when to read,
// how a candidate is judged, and how the held value is read and validated.
//
// The member definitions live in property_adapter_value_impl.h and are compiled once per value type
// in the value-type instance files of core/adapters/; this header only declares them, so the many
// files that include it do not compile them again.

#include <typeinfo>

#include "core/properties/property_adapter_base.h"

namespace core {

// What a property holds, as the read decisions see it.
enum class HeldResult {
    NOTHING,
    VALUE,
    // An error of the device link that a new attempt may cure: no response, a transfer error, a busy
    // core, or a transfer that failed or was cancelled.
    RETRYABLE_ERROR,
    // Any other error: another device code, no device code, or a validation error.
    LASTING_ERROR,
};

// The class of an error by its specific information.
HeldResult classifyError(const ResultSpecificInfo* info);

template <typename T>
class PropertyAdapterValue : public PropertyAdapterBase {
public:
    using PropertyAdapterBase::PropertyAdapterBase;

    // typeid(T): the same object for every adapter class of one value type.
    const std::type_info& valueType() const override;
    // Reads when readable and nothing, or an error a new attempt may cure (device codes 1, 2, 3 and 7),
    // is held. The held result is looked at before readability is asked.
    void readIfNeeded(const Transaction& transaction) override;
    // Reads when readable and a value or an error is held.
    void rereadIfPresent(const Transaction& transaction) override;
    // Writes the source's value (read if needed) through setValue. "Unable to set value!" for a source
    // of another value type (nothing is read or written) and when the source holds nothing; the
    // source's error when it holds one.
    VoidResult assignFrom(PropertyAdapterBase& source, const Transaction& transaction) override;
    // Judges the value held for the identifier as a candidate: "Invalid value!" when nothing of type T
    // or an error is held, else validateValue.
    RankedValidationResult validateInTransaction(PropertyId id, const Transaction& transaction) override;

    // Reads the value if needed, then a copy of the held result. Adapters whose value follows other
    // adapters override this to let those read instead.
    virtual OptionalResult<T> getValue(const Transaction& transaction);
    // The one entry for writing the property. Success means the value was accepted: a write was
    // started, or none was needed; the device's answer arrives with the write's completion.
    virtual VoidResult setValue(const T& value, const Transaction& transaction) = 0;
    // The value's own check, then, once that passes, every attached dependency validator in
    // attachment order: the first verdict that is not acceptable ends it, else the first tolerated
    // one is returned, else success. Adapters of structured values judge the fields first and call
    // this form directly for the whole (composite_validation.h).
    virtual RankedValidationResult validateValue(const T& candidate, const Transaction& transaction);
    // The value object's own validator alone; success without one.
    virtual VoidResult checkValueValidator(const T& candidate, const Transaction& transaction);
    // Sees every result a read delivers, before it is stored. Does nothing here.
    virtual void valueReceived(const OptionalResult<T>& result, const Transaction& transaction);
};

} // namespace core
