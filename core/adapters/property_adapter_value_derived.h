#pragma once
// Adapters of properties whose value is computed from other properties (their sources) instead of
// being read from the core: the login role from the status word, the production date from the serial
// number, a temperature from two raw readings, the lens ranges from the preset indexes. The value is
// recomputed, in the same transaction, whenever a source's stored value changes, and stored like a
// read value, so readers cannot tell it from a device value. A derived adapter keeps its sources
// alive and is registered as their dependent; the model property set owns it.
//
// Member definitions: property_adapter_value_derived_impl.h, compiled per value type in
// value_types_derived.cpp.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/properties/property_adapter_value.h"

namespace core {

template <typename T>
class PropertyAdapterValueDerived : public PropertyAdapterValue<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using Sources = std::vector<std::shared_ptr<PropertyAdapterBase>>;

    // Registers the adapter as a dependent of every source and follows the store's value changes.
    PropertyAdapterValueDerived(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                const std::shared_ptr<PropertyValues>& values, const Sources& sources);
    ~PropertyAdapterValueDerived() override;

    // Reads every source, then asks for the values the attached validators need.
    void forceRead(const Transaction& transaction) override;
    // Lets each source read if needed, with the decision of any device value (nothing held, or an
    // error a new attempt may cure); a source that holds its value is not read again. A readable
    // value that still holds nothing is then computed from what the sources hold.
    void readIfNeeded(const Transaction& transaction) override;
    // readIfNeeded, then the stored result.
    OptionalResult<T> getValue(const Transaction& transaction) override;
    // Nothing is written by a derived adapter itself: always success.
    VoidResult getLastWriteResult() const override;
    // Every source and, through derived and component sources, what those are computed from.
    std::set<PropertyId> getSourcePropertyIds() const override;
    // A readable status that follows an unreadable one recomputes the value, so a value whose sources
    // were read while it could not be shown (the login role read during a reconnect) does not stay
    // empty until a source happens to change again.
    void setStatus(PropertyAdapterBase::Status status, const Transaction& transaction) override;
    // "Unable to write!" while not writable; otherwise accepted without any effect.
    VoidResult setValue(const T& value, const Transaction& transaction) override;

    // The value for the sources' identifiers (in source order) as the transaction holds them now:
    // empty while it cannot be computed yet, an error, or the value.
    virtual OptionalResult<T> calculateValue(const std::vector<PropertyId>& sourceIds,
                                             const Transaction& transaction) = 0;

protected:
    const Sources& getSources() const { return sources_; }
    // Only the lens-range adapters exchange sources, when their preset adapters are handed over.
    Sources& sources() { return sources_; }

private:
    void onSourceValueChanged(unsigned long long number, const Transaction& transaction);
    // Computes, checks with the value object's validator and stores the value if it changed.
    void recompute(const Transaction& transaction);

    Sources sources_;
    // Mirrors the stored status as setStatus last saw it (every status change passes through it).
    bool readable_ = false;
    boost::signals2::scoped_connection valueConnection_;
};

// A value computed from one source of value type A.
template <typename T, typename A>
class PropertyAdapterValueDerivedFrom1 : public PropertyAdapterValueDerived<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using Calculate = std::function<OptionalResult<T>(const OptionalResult<A>&, const Transaction&)>;

    PropertyAdapterValueDerivedFrom1(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                     const std::shared_ptr<PropertyValues>& values,
                                     const std::shared_ptr<PropertyAdapterValue<A>>& source, Calculate calculate);

    // The function applied to the stored result of the first source (empty when none of type A is
    // stored). No source identifier raises std::out_of_range.
    OptionalResult<T> calculateValue(const std::vector<PropertyId>& sourceIds, const Transaction& transaction) override;

private:
    const Calculate calculate_;
};

// A value computed from two sources of value types A and B, in this order.
template <typename T, typename A, typename B>
class PropertyAdapterValueDerivedFrom2 : public PropertyAdapterValueDerived<T> {
public:
    using Transaction = PropertyValues::Transaction;
    using Calculate =
        std::function<OptionalResult<T>(const OptionalResult<A>&, const OptionalResult<B>&, const Transaction&)>;

    PropertyAdapterValueDerivedFrom2(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                     const std::shared_ptr<PropertyValues>& values,
                                     const std::shared_ptr<PropertyAdapterValue<A>>& first,
                                     const std::shared_ptr<PropertyAdapterValue<B>>& second, Calculate calculate);

    // Fewer than two source identifiers raise std::out_of_range.
    OptionalResult<T> calculateValue(const std::vector<PropertyId>& sourceIds, const Transaction& transaction) override;

private:
    const Calculate calculate_;
};

} // namespace core
