#pragma once
// Results carry the outcome of every operation inside the core: a success, or an error with a short
// message, a detail text and an optional classification. Nothing in the core throws to report a
// failure; the Python boundary turns a failed result into an exception.

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "core/base/standard_errors.h"

namespace core {

// Base of the constant objects that classify an error (see core::connection::ResultDeviceInfo).
// Only objects of static storage duration are ever pointed to by a result.
class ResultSpecificInfo {
public:
    virtual ~ResultSpecificInfo();
};

class VoidResult {
public:
    // A default-made result is an error, so a result nobody set never passes for a success.
    VoidResult();
    // An empty message is a success; its detail is dropped, the info pointer is kept as passed.
    VoidResult(std::string message, std::string detail, const ResultSpecificInfo* info = nullptr);

    static VoidResult createOk();
    static VoidResult createError(std::string message, std::string detail,
                                  const ResultSpecificInfo* info = nullptr);

    bool isOk() const { return message_.empty(); }
    // The message, or "OK" for a success.
    std::string getMessage() const;
    const std::string& getDetail() const { return detail_; }
    const ResultSpecificInfo* getSpecificInfo() const { return info_; }

    // Equal when message, detail and the info pointer (the same constant object) are equal.
    friend bool operator==(const VoidResult& a, const VoidResult& b);

private:
    std::string message_;
    std::string detail_;
    const ResultSpecificInfo* info_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, const VoidResult& result);

// The first failed outcome in the order given, unchanged, or a success when none failed. For checks
// that all run and report in a fixed order.
VoidResult firstFailure(std::initializer_list<VoidResult> outcomes);

template <typename T>
class ValueResult {
public:
    ValueResult() : status_("Uninitialized", "Uninitialized ValueResult", nullptr) {}
    ValueResult(const T& value) : status_(VoidResult::createOk()), value_(value) {}
    ValueResult(T&& value) : status_(VoidResult::createOk()), value_(std::move(value)) {}
    ValueResult(std::string message, std::string detail, const ResultSpecificInfo* info = nullptr)
        : status_(std::move(message), std::move(detail), info) {}

    static ValueResult createError(std::string message, std::string detail,
                                   const ResultSpecificInfo* info = nullptr)
    {
        return ValueResult(std::move(message), std::move(detail), info);
    }

    bool isOk() const { return status_.isOk(); }
    std::string getMessage() const { return status_.getMessage(); }
    const std::string& getDetail() const { return status_.getDetail(); }
    const ResultSpecificInfo* getSpecificInfo() const { return status_.getSpecificInfo(); }

    const std::optional<T>& getValue() const { return value_; }
    // The value itself; raises "Bad optional access" when the result holds none. A result about to go
    // hands its value on without a copy.
    const T& value() const&
    {
        if (!value_) {
            throwBadOptionalAccess();
        }
        return *value_;
    }
    T&& value() &&
    {
        if (!value_) {
            throwBadOptionalAccess();
        }
        return std::move(*value_);
    }

    // Rebuilt rather than sliced: a success always comes out without info.
    VoidResult toVoidResult() const
    {
        if (isOk()) {
            return VoidResult::createOk();
        }
        return VoidResult::createError(status_.getMessage(), status_.getDetail(), status_.getSpecificInfo());
    }

    friend bool operator==(const ValueResult& a, const ValueResult& b)
    {
        if (!(a.status_ == b.status_)) {
            return false;
        }
        if (a.value_.has_value() != b.value_.has_value()) {
            return false;
        }
        return !a.value_.has_value() || *a.value_ == *b.value_;
    }

private:
    VoidResult status_;
    std::optional<T> value_;
};

// An optional ValueResult: empty means the value has not been obtained yet (never read, or invalidated).
template <typename T>
class OptionalResult {
public:
    OptionalResult() = default;
    OptionalResult(std::nullopt_t) {}
    OptionalResult(const ValueResult<T>& result) : result_(result) {}
    OptionalResult(ValueResult<T>&& result) : result_(std::move(result)) {}

    OptionalResult& operator=(const ValueResult<T>& result)
    {
        result_ = result;
        return *this;
    }
    OptionalResult& operator=(ValueResult<T>&& result)
    {
        result_ = std::move(result);
        return *this;
    }

    bool has_value() const { return result_.has_value(); }
    explicit operator bool() const { return result_.has_value(); }
    void reset() { result_.reset(); }

    const ValueResult<T>& value() const
    {
        if (!result_) {
            throwBadOptionalAccess();
        }
        return *result_;
    }
    const ValueResult<T>& operator*() const { return *result_; }
    const ValueResult<T>* operator->() const { return &*result_; }

    friend bool operator==(const OptionalResult& a, const OptionalResult& b) { return a.result_ == b.result_; }

private:
    std::optional<ValueResult<T>> result_;
};

// The error of `failed` (a VoidResult or a ValueResult of another type) as a ValueResult<T>, with its
// message, detail and info unchanged. Only for failed results: a success would read as the error "OK".
template <typename T, typename Failed>
ValueResult<T> errorAs(const Failed& failed)
{
    return ValueResult<T>::createError(failed.getMessage(), failed.getDetail(), failed.getSpecificInfo());
}

template <typename T>
OptionalResult<T> makeOptionalError(std::string message, std::string detail,
                                    const ResultSpecificInfo* info = nullptr)
{
    return OptionalResult<T>(ValueResult<T>::createError(std::move(message), std::move(detail), info));
}

} // namespace core
