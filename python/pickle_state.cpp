#include "python/pickle_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

void checkStateSize(const pybind11::tuple& state, std::initializer_list<std::size_t> sizes)
{
    if (std::find(sizes.begin(), sizes.end(), state.size()) == sizes.end()) {
        throw std::runtime_error("Invalid state!");
    }
}

namespace {

// What an object of a Python subclass of `owner` holds beside its value, in the form Python pickles any
// object's attributes (its `__dict__`, with its slots as `(dict or None, slots)`), or None when it holds
// nothing. A subclass with a `__getstate__` or `__setstate__` of its own carries what it chooses.
py::object attributeState(const py::handle self, const py::handle owner)
{
    const py::handle type = py::type::of(self);
    if (type.is(owner) || !py::getattr(type, "__getstate__").is(py::getattr(owner, "__getstate__")) ||
        !py::getattr(type, "__setstate__").is(py::getattr(owner, "__setstate__"))) {
        return py::none();
    }
    return py::handle(reinterpret_cast<PyObject*>(&PyBaseObject_Type)).attr("__getstate__")(self);
}

bool isAttributeState(const py::handle state)
{
    if (PyDict_Check(state.ptr())) {
        return true;
    }
    if (!PyTuple_CheckExact(state.ptr()) || PyTuple_GET_SIZE(state.ptr()) != 2) {
        return false;
    }
    PyObject* const attributes = PyTuple_GET_ITEM(state.ptr(), 0);
    return (attributes == Py_None || PyDict_Check(attributes)) && PyDict_Check(PyTuple_GET_ITEM(state.ptr(), 1));
}

// A subclass object's pickled state with attributes is `(value state, attribute state)`. No value state
// of the module's classes is a pair whose second item is a dict or a (dict or None, dict) pair, and the
// module's own objects never take this form.
bool carriesAttributes(const py::handle self, const py::handle owner, const py::handle state)
{
    return !py::type::of(self).is(owner) && PyTuple_CheckExact(state.ptr()) && PyTuple_GET_SIZE(state.ptr()) == 2 &&
           isAttributeState(PyTuple_GET_ITEM(state.ptr(), 1));
}

// As pickle restores the attributes of any object.
void restoreAttributes(const py::handle self, const py::handle state)
{
    py::handle attributes = state;
    py::handle slots = py::none();
    if (PyTuple_Check(state.ptr())) {
        attributes = PyTuple_GET_ITEM(state.ptr(), 0);
        slots = PyTuple_GET_ITEM(state.ptr(), 1);
    }
    if (!attributes.is_none()) {
        self.attr("__dict__").attr("update")(attributes);
    }
    if (!slots.is_none()) {
        for (const auto& slot : py::reinterpret_borrow<py::dict>(slots)) {
            py::setattr(self, slot.first, slot.second);
        }
    }
}

} // namespace

void enablePickleProtocols(const pybind11::module_& module)
{
    for (const auto& item : module.attr("__dict__").cast<py::dict>()) {
        const py::handle value = item.second;
        if (!py::isinstance<py::type>(value)) {
            continue;
        }
        const auto type = py::reinterpret_borrow<py::type>(value);
        // object.__reduce_ex__ calls a class's own __reduce__ under every protocol, so this one hook
        // answers __reduce__, __reduce_ex__, pickle and copy alike.
        if (!py::hasattr(value, "__getstate__") || !py::hasattr(value, "__setstate__")) {
            // A class without a state cannot be rebuilt: pickling and copying refuse it.
            type.attr("__reduce__") = py::cpp_function(
                [](const py::object& self) -> py::object {
                    throw py::type_error("cannot pickle '" + py::type::of(self).attr("__name__").cast<std::string>() +
                                         "' object");
                },
                py::name("__reduce__"), py::is_method(type));
            continue;
        }
        // Protocol 2 and later write this reduction as their NEWOBJ step. The state of the module's own
        // objects, and of subclass objects without attributes, is the class's state alone, as it always was.
        type.attr("__reduce__") = py::cpp_function(
            [type](const py::object& self) {
                py::object state = self.attr("__getstate__")();
                const py::object attributes = attributeState(self, type);
                if (!attributes.is_none()) {
                    state = resultTuple(state, attributes);
                }
                const py::object newObject = py::module_::import("copyreg").attr("__newobj__");
                return resultTuple(newObject, resultTuple(py::type::of(self)), state);
            },
            py::name("__reduce__"), py::is_method(type));
        // Made as pybind11 makes a `__setstate__`, so it constructs what it is handed exactly once.
        const py::object restoreValue = type.attr("__setstate__");
        type.attr("__setstate__") = py::cpp_function(
            [type, restoreValue](py::detail::value_and_holder& part, const py::object& state) {
                const py::handle self = reinterpret_cast<PyObject*>(part.inst);
                if (carriesAttributes(self, type, state)) {
                    restoreValue(self, state[py::int_(0)]);
                    restoreAttributes(self, state[py::int_(1)]);
                } else {
                    restoreValue(self, state);
                }
            },
            py::name("__setstate__"), py::is_method(type), py::arg("state"), py::detail::is_new_style_constructor());
    }
}

} // namespace python
