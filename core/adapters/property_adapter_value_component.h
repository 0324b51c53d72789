#pragma once
// The adapter of one field of a composite's structure, shown as a property of its own. It has no
// device access: its value follows the composite's stored value, a read of it is a read of the
// composite, and a write edits the structure the composite offers for edits and writes it whole.
// On construction it gives the composite its field check, its field validator and its default field
// value, and registers as the composite's dependent; it shares the composite's ownership and takes its
// entries back when destroyed. Created with std::make_shared by a model property set.
//
// Member definitions: property_adapter_value_component_impl.h, compiled per field type in
// value_types_composite.cpp.

#include <memory>
#include <set>

#include <boost/signals2/connection.hpp>

#include "core/properties/property_adapter_value.h"

namespace core {

template <typename C, typename Composite>
class PropertyAdapterValueComponent : public PropertyAdapterValue<C> {
public:
    using Transaction = PropertyValues::Transaction;
    using Structure = typename Composite::ValueType;
    using Field = ValueResult<C> Structure::*;

    PropertyAdapterValueComponent(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                  const std::shared_ptr<PropertyValues>& values,
                                  const std::shared_ptr<Composite>& composite, Field field, const C& defaultValue);
    ~PropertyAdapterValueComponent() override;

    // Reads the composite, then asks for the values the attached validators need, whatever the
    // component's own status.
    void forceRead(const Transaction& transaction) override;
    // The composite's.
    VoidResult getLastWriteResult() const override;
    // The composite's sources and the composite itself.
    std::set<PropertyId> getSourcePropertyIds() const override;
    // Lets the composite read if needed, then the component's own stored result; a readable component
    // that holds nothing first takes its field from the composite.
    OptionalResult<C> getValue(const Transaction& transaction) override;
    // A readable status that follows an unreadable one takes the field from the composite's stored
    // value, which may have been read while this property could not be shown.
    void setStatus(PropertyAdapterBase::Status status, const Transaction& transaction) override;
    // "Unable to write!" while not writable; otherwise the composite's structure for edits (or why
    // there is none) with this field replaced, written through the composite's setValue.
    VoidResult setValue(const C& value, const Transaction& transaction) override;

    const std::shared_ptr<Composite>& getComposite() const { return composite_; }

private:
    void onCompositeValueChanged(unsigned long long number, const Transaction& transaction);
    // Stores the composite's field (or its error, or nothing) as this property's value.
    void followComposite(const Transaction& transaction);
    Structure checkField(const Structure& value, const Transaction& transaction);
    RankedValidationResult validateField(const Structure& value, const Transaction& transaction);

    const std::shared_ptr<Composite> composite_;
    const Field field_;
    // Mirrors the stored status as setStatus last saw it (every status change passes through it).
    bool readable_ = false;
    boost::signals2::scoped_connection valueConnection_;
};

} // namespace core
