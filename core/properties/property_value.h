#pragma once
// The value objects of a property set's value store. A PropertyValueBase is the untyped face the
// store, the adapters and the transactions work with; PropertyValue<T> holds what is known of one
// property of value type T: nothing yet, a value, or the error of the last attempt.
// PropertyValueArithmetic adds inclusive bounds for numbers, PropertyValueEnum the allowed items of an
// enumeration with their display names. The store owns its values through shared pointers made from
// their most derived type; a value object is never copied.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/signals2/signal.hpp>

#include "core/base/result.h"
#include "core/types/property_id.h"
#include "core/types/version.h"

// Declared only: the default text of time points is made in property_value.cpp, so the many files that
// include this header do not pull in Boost.DateTime.
namespace boost::posix_time {
class ptime;
}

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

// The text a value of type T shows when its value object has no formatter. Types without a text of
// their own show nothing; the types with one specialise this below (their texts are made in
// property_value.cpp, away from the headers every property user includes).
template <typename T>
struct PropertyValueText {
    static std::string text(const T&) { return {}; }
};

// Decimal, "-" before negative numbers, no digit grouping.
template <>
struct PropertyValueText<int> {
    static std::string text(const int& value);
};
template <>
struct PropertyValueText<unsigned int> {
    static std::string text(const unsigned int& value);
};
// Up to 17 significant digits in the shortest of fixed and exponent form ("0.10000000000000001",
// "100", "1e+21", "-0"); "nan", "-nan", "inf" and "-inf" for the special values.
template <>
struct PropertyValueText<double> {
    static std::string text(const double& value);
};
// "True" or "False".
template <>
struct PropertyValueText<bool> {
    static std::string text(const bool& value);
};
template <>
struct PropertyValueText<std::string> {
    static std::string text(const std::string& value) { return value; }
};
// "major.minor.patch".
template <>
struct PropertyValueText<Version> {
    static std::string text(const Version& value) { return versionToString(value); }
};
// Boost.DateTime's simple form: "2024-Mar-05 14:07:09.250000", "not-a-date-time" for none.
template <>
struct PropertyValueText<boost::posix_time::ptime> {
    static std::string text(const boost::posix_time::ptime& value);
};

// The value object of one property of type T. The validator judges candidates before they are
// written (never what is stored); the formatter, when given, gives the text of every value in place
// of the type's own text.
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

    // Bounds, items, validators and formatters take no part: only the stored results count. A NaN
    // never equals anything, so a stored NaN makes the objects unequal.
    bool equals(const PropertyValueBase* other) const override
    {
        const auto* typed = dynamic_cast<const PropertyValue<T>*>(other);
        return typed != nullptr && typed->value_ == value_;
    }

    // Text of any result of this value's type, by this object's rules: empty for nothing stored and
    // for an error, else the formatter's text, else the type's own.
    virtual std::string valueToString(const OptionalResult<T>& result) const
    {
        if (!result || !result->isOk()) {
            return {};
        }
        const T& value = result->value();
        return formatter_ ? formatter_(value) : defaultText(value);
    }

    // Replaces the stored result only when the new one differs, and then announces the change. The
    // validator is not asked: what reaches the store has been judged before.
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

protected:
    // The text of a value when no formatter is set.
    virtual std::string defaultText(const T& value) const { return PropertyValueText<T>::text(value); }

private:
    OptionalResult<T> value_;
    const Validator validator_;
    const Formatter formatter_;
};

// "Value out of range!" with "value: {} min: {} max: {}" (six significant digits for doubles).
VoidResult outOfRangeError(int value, int min, int max);
VoidResult outOfRangeError(unsigned int value, unsigned int min, unsigned int max);
VoidResult outOfRangeError(double value, double min, double max);
// False for values below min or above max, and for a double that is not finite: a NaN or an infinity
// is never a setting of a core, whatever the bounds.
bool isInRange(int value, int min, int max);
bool isInRange(unsigned int value, unsigned int min, unsigned int max);
bool isInRange(double value, double min, double max);

// A number with inclusive bounds. The range check runs before the caller's validator, which never sees
// an out-of-range candidate. Bounds with min above max reject every candidate.
// float and short have no properties of their own; typed callers still ask for them by a down-cast,
// which then finds no value object.
template <typename T>
    requires std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, double> ||
             std::is_same_v<T, float> || std::is_same_v<T, short>
class PropertyValueArithmetic : public PropertyValue<T> {
public:
    using Validator = typename PropertyValue<T>::Validator;

    PropertyValueArithmetic(PropertyId id, T min, T max, const Validator& validator = {})
        : PropertyValue<T>(id, rangeCheck(min, max, validator)), min_(min), max_(max)
    {
    }

    T getMin() const { return min_; }
    T getMax() const { return max_; }

private:
    static Validator rangeCheck(T min, T max, Validator validator)
    {
        return [min, max, validator = std::move(validator)](const T& candidate) {
            if (!isInRange(candidate, min, max)) {
                return outOfRangeError(candidate, min, max);
            }
            return validator ? validator(candidate) : VoidResult::createOk();
        };
    }

    const T min_;
    const T max_;
};

// "Value is not valid for this property!" with "value: {}" holding the item's number.
VoidResult itemNotAllowedError(long long itemNumber);

// An enumeration restricted to the listed items; each item's text is its display name. The membership
// check runs before the caller's validator. The check refers to this object, which is therefore
// never copied or moved.
template <typename E>
    requires std::is_enum_v<E>
class PropertyValueEnum : public PropertyValue<E> {
public:
    using Validator = typename PropertyValue<E>::Validator;
    using Items = std::map<E, std::string>;

    PropertyValueEnum(PropertyId id, const Items& items, const Validator& validator = {})
        : PropertyValue<E>(id, membershipCheck(this, validator)), items_(items)
    {
    }

    const Items& getItems() const { return items_; }

protected:
    // The display name; empty for an item that is not allowed.
    std::string defaultText(const E& item) const override
    {
        const auto entry = items_.find(item);
        return entry == items_.end() ? std::string() : entry->second;
    }

private:
    static Validator membershipCheck(const PropertyValueEnum* self, Validator validator)
    {
        return [self, validator = std::move(validator)](const E& candidate) {
            if (!self->items_.contains(candidate)) {
                // Widened first, so a one-byte item prints as its number, not as a character.
                return itemNotAllowedError(static_cast<long long>(static_cast<std::underlying_type_t<E>>(candidate)));
            }
            return validator ? validator(candidate) : VoidResult::createOk();
        };
    }

    const Items items_;
};

} // namespace core
