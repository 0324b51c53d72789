#pragma once
// Results handed to Python: bytes, tuples, lists and the numbers in them. pybind11's own conversions
// report an object that Python cannot allocate as RuntimeError ("Could not allocate tuple object!") or
// TypeError ("Unable to convert function return value to a Python type!"); a result built here raises
// Python's own MemoryError then, as running out of memory does everywhere else in the module. Each
// object has the type and value that pybind11 would give it.

#include <array>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "python/instance_guard.h"
// The casters of the standard containers: Converted<T> is named as T is, and loaded as T is.
#include <pybind11/stl.h>

namespace python {

// The standard containers pybind11 hands out as a list, and as a tuple.
template <typename T>
constexpr bool IS_LIST_RESULT = false;
template <typename T, typename Allocator>
constexpr bool IS_LIST_RESULT<std::vector<T, Allocator>> = true;
template <typename T, std::size_t N>
constexpr bool IS_LIST_RESULT<std::array<T, N>> = true;

template <typename T>
constexpr bool IS_TUPLE_RESULT = false;
template <typename First, typename Second>
constexpr bool IS_TUPLE_RESULT<std::pair<First, Second>> = true;
template <typename... Items>
constexpr bool IS_TUPLE_RESULT<std::tuple<Items...>> = true;

// The numbers pybind11 hands out as int or float; its character types become str.
template <typename T>
constexpr bool IS_NUMBER_RESULT =
    std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !pybind11::detail::is_std_char_type<T>::value;

// Takes the new reference, or raises the error Python set when it made none (MemoryError for an
// allocation it refused).
template <typename Object = pybind11::object>
Object ownedOrRaise(PyObject* object)
{
    if (object == nullptr) {
        throw pybind11::error_already_set();
    }
    return pybind11::reinterpret_steal<Object>(object);
}

template <typename T>
pybind11::object resultObject(T&& value);

// A list of the items' objects, as pybind11 makes one of a std::vector or std::array.
template <typename Range>
pybind11::list resultList(const Range& items)
{
    auto list = ownedOrRaise<pybind11::list>(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
    // From here the list is released on every path; a slot still empty is allowed then.
    Py_ssize_t index = 0;
    for (const auto& item : items) {
        PyList_SET_ITEM(list.ptr(), index++, resultObject(item).release().ptr());
    }
    return list;
}

// A tuple of the items' objects, as pybind11::make_tuple makes it.
template <typename... Items>
pybind11::tuple resultTuple(const Items&... items)
{
    auto tuple = ownedOrRaise<pybind11::tuple>(PyTuple_New(static_cast<Py_ssize_t>(sizeof...(Items))));
    // As for a list, an empty slot is allowed while the tuple is released.
    [[maybe_unused]] Py_ssize_t index = 0;
    (PyTuple_SET_ITEM(tuple.ptr(), index++, resultObject(items).release().ptr()), ...);
    return tuple;
}

// A bytes object of `size` bytes, written by fill(char* bytes) where Python placed them.
template <typename Fill>
pybind11::bytes resultBytes(std::size_t size, const Fill& fill)
{
    auto bytes = ownedOrRaise<pybind11::bytes>(PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size)));
    fill(PyBytes_AS_STRING(bytes.ptr()));
    return bytes;
}

// The object pybind11 would hand out for the value: an int, float or bool for a number, a list for a
// std::vector or std::array and a tuple for a std::pair or std::tuple, with their items converted alike.
// A Python object is handed out as it is. Anything else (an object of a bound class or enum, a text)
// pybind11 makes, moved from a value handed over and copied from any other, and raises a failed
// allocation of it itself.
template <typename T>
pybind11::object resultObject(T&& value)
{
    using Value = std::remove_cvref_t<T>;
    if constexpr (std::is_base_of_v<pybind11::handle, Value>) {
        return pybind11::reinterpret_borrow<pybind11::object>(value);
    } else if constexpr (std::is_same_v<Value, bool>) {
        return pybind11::bool_(value);
    } else if constexpr (IS_NUMBER_RESULT<Value> && std::is_floating_point_v<Value>) {
        return ownedOrRaise(PyFloat_FromDouble(static_cast<double>(value)));
    } else if constexpr (IS_NUMBER_RESULT<Value> && std::is_signed_v<Value>) {
        return ownedOrRaise(PyLong_FromLongLong(static_cast<long long>(value)));
    } else if constexpr (IS_NUMBER_RESULT<Value>) {
        return ownedOrRaise(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value)));
    } else if constexpr (IS_LIST_RESULT<Value>) {
        return resultList(value);
    } else if constexpr (IS_TUPLE_RESULT<Value>) {
        return std::apply([](const auto&... items) { return resultTuple(items...); }, value);
    } else {
        return pybind11::cast(std::forward<T>(value));
    }
}

// A value that a bound function hands out through resultObject. pybind11 names it as it names T, so
// a function's signature stays as it would be with T; a state that `__setstate__` takes back as this
// type is loaded as T is.
template <typename T>
struct Converted {
    T value;
};

template <typename T>
Converted<std::remove_cvref_t<T>> converted(T&& value)
{
    return {std::forward<T>(value)};
}

} // namespace python

namespace pybind11::detail {

template <typename T>
class type_caster<python::Converted<T>> {
public:
    PYBIND11_TYPE_CASTER(python::Converted<T>, make_caster<T>::name);

    bool load(handle source, bool convert)
    {
        make_caster<T> loaded;
        if (!loaded.load(source, convert)) {
            return false;
        }
        value.value = cast_op<T&&>(std::move(loaded));
        return true;
    }

    static handle cast(const python::Converted<T>& result, return_value_policy, handle)
    {
        return python::resultObject(result.value).release();
    }
};

} // namespace pybind11::detail
