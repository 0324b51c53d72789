#pragma once
// The value objects of a property set's value store. A PropertyValueBase is the untyped face the
// store, the adapters and the transactions work with; PropertyValue<T> holds what is known of one
// property of value type T: nothing yet, a value, or the error of the last attempt. The store owns
// its values through shared pointers made from their most derived type.

#include <functional>
#include <string>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "core/types/property_id.h"
#include "core/base/result.h"

namespace core {

class PropertyValueBase {
public:
    explicit PropertyValueBase(PropertyId id) : id_(id) {}
    virtual ~PropertyValueBase() = default;
    PropertyValueBase(const PropertyValueBase&) = delete;
    PropertyValueBase& operator=(const PropertyValueBase&) = delete;

    // Raised with the identifier's number whenever the stored result really changes.
    boost::signals2::signal<void(unsigned long long)> valueChanged;

    // Forgets the stored result; announces it only when something was stored.
    virtual void reset() = 0;
    // A value or an error is stored.
    virtual bool hasValue() const = 0;
    // Success when nothing or a value is stored, else the stored error.
    virtual VoidResult getError() const = 0;
    // The stored value as text; empty for nothing stored and for an error.
    virtual std::string toString() const = 0;
    // Same value type and equal stored results; false for null.
    virtual bool equals(const PropertyValueBase* other) const = 0;

    PropertyId getPropertyId() const { return id_; }

protected:
    void announceChange() { valueChanged(id_.getIndex()); }

private:
    const PropertyId id_;
};

// The value object of one property of type T. The validator judges candidates before they are
// written; the formatter, when given, gives the text of a value.
template <typename T>
class PropertyValue : public PropertyValueBase {
public:
    using Validator = std::function<VoidResult(const T&)>;
    using Formatter = std::function<std::string(const T&)>;

    explicit PropertyValue(PropertyId id, Validator validator = {}, Formatter formatter = {})
        : PropertyValueBase(id), validator_(std::move(validator)), formatter_(std::move(formatter))
    {
    }

    void reset() override
    {
        if (value_) {
            value_.reset();
            announceChange();
        }
    }

    bool hasValue() const override { return value_.has_value(); }

    VoidResult getError() const override
    {
        if (!value_) {
            return VoidResult::createOk();
        }
        return value_->toVoidResult();
    }

    std::string toString() const override { return valueToString(value_); }

    bool equals(const PropertyValueBase* other) const override
    {
        const auto* typed = dynamic_cast<const PropertyValue<T>*>(other);
        return typed != nullptr && typed->value_ == value_;
    }

    // Text of any result of this value's type, by this object's rules: empty for nothing stored and
    // for an error, else the formatter's text. Value types without a formatter have no text here.
    virtual std::string valueToString(const OptionalResult<T>& result) const
    {
        if (!result || !result->isOk() || !formatter_) {
            return {};
        }
        return formatter_(result->value());
    }

    // Replaces the stored result only when the new one differs, and then announces the change.
    void setValue(const OptionalResult<T>& result)
    {
        if (result == value_) {
            return;
        }
        value_ = result;
        announceChange();
    }

    const OptionalResult<T>& getValue() const { return value_; }

    // The validator's verdict on a candidate; success without a validator.
    VoidResult validate(const T& candidate) const
    {
        return validator_ ? validator_(candidate) : VoidResult::createOk();
    }

private:
    OptionalResult<T> value_;
    const Validator validator_;
    const Formatter formatter_;
};

} // namespace core
