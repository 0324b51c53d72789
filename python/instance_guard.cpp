#include "python/instance_guard.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace python {

namespace py = pybind11;

void refuseUnconstructed(const py::detail::type_info& boundClass)
{
    const auto name = py::handle(reinterpret_cast<PyObject*>(boundClass.type)).attr("__name__").cast<std::string>();
    throw py::type_error(name + " object was never constructed: create it by calling " + name + "(...)");
}

namespace {

// pybind11 refuses None for an argument whose record forbids it, but gives a method's `self` a record
// only when the method names its arguments; without one, None reaches the method as a null object
// (or, for a method taking a plain object, as None itself). Each method of the function gets the
// record pybind11 would have made, so the dispatcher refuses None as `self` with TypeError, as it
// does for methods with named arguments; `ownerFirst` does the same for a function that is not a
// method but takes its class first (the getter of a class-level property). Nothing else of the
// function changes: its other arguments keep their records (none), and its signature text was
// written when it was made.
void refuseNoneAsSelf(py::handle attribute, bool ownerFirst)
{
    const py::handle function = py::detail::get_function(attribute);
    if (!function || !PyCFunction_Check(function.ptr())) {
        return;
    }
    const py::handle data = PyCFunction_GET_SELF(function.ptr());
    if (!data || !py::isinstance<py::capsule>(data)) {
        return;
    }
    const auto capsule = py::reinterpret_borrow<py::capsule>(data);
    if (!py::detail::is_function_record_capsule(capsule)) {
        return;
    }
    for (auto* record = capsule.get_pointer<py::detail::function_record>(); record != nullptr;
         record = record->next) {
        // Constructors check `self` themselves; a method with named arguments has its record.
        if ((record->is_method || ownerFirst) && !record->is_constructor && record->nargs > 0 &&
            record->args.empty()) {
            // pybind11 frees the names of argument records with the function.
            record->args.emplace_back(strdup("self"), nullptr, py::handle(), /*convert=*/true, /*none=*/false);
        }
    }
}

PyObject* classOf(PyObject* self, void* /*closure*/)
{
    return Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(self)));
}

// Every bound instance has the same C layout, so Python's own check would allow any class of any
// pybind11 module; the stored C++ object is only ever the class it was made as.
int keepClass(PyObject* self, PyObject* value, void* /*closure*/)
{
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "can't delete __class__ attribute");
        return -1;
    }
    if (value == reinterpret_cast<PyObject*>(Py_TYPE(self))) {
        return 0;
    }
    PyObject* name = PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "__name__");
    if (name != nullptr) {
        PyErr_Format(PyExc_TypeError, "__class__ assignment: the class of a '%U' object cannot be changed", name);
        Py_DECREF(name);
    }
    return -1;
}

PyGetSetDef classAttribute{"__class__", classOf, keepClass, "the object's class, which cannot be changed", nullptr};

} // namespace

void guardClasses(const py::module_& module)
{
    PyTypeObject* const staticProperty = py::detail::get_internals().static_property_type;
    for (const auto& item : module.attr("__dict__").cast<py::dict>()) {
        if (!PyType_Check(item.second.ptr())) {
            continue;
        }
        auto* const type = reinterpret_cast<PyTypeObject*>(item.second.ptr());
        for (const auto& member : py::reinterpret_borrow<py::dict>(type->tp_dict)) {
            const py::handle attribute = member.second;
            if (PyObject_TypeCheck(attribute.ptr(), &PyProperty_Type)) {
                const bool classLevel = PyObject_TypeCheck(attribute.ptr(), staticProperty);
                refuseNoneAsSelf(attribute.attr("fget"), classLevel);
                refuseNoneAsSelf(attribute.attr("fset"), classLevel);
            } else {
                refuseNoneAsSelf(attribute, false);
            }
        }
        const py::object descriptor = py::reinterpret_steal<py::object>(PyDescr_NewGetSet(type, &classAttribute));
        if (!descriptor) {
            throw py::error_already_set();
        }
        // Into the class's own dictionary: setting the attribute would assign the class object's class.
        if (PyDict_SetItemString(type->tp_dict, "__class__", descriptor.ptr()) != 0) {
            throw py::error_already_set();
        }
        PyType_Modified(type);
    }
}

} // namespace python
