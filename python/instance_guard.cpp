#include "python/instance_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/base/thread_storage.h"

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

// The dispatcher pybind11 gives every function it makes, saved by the first function pointed to
// claimingDispatcher; every one of the module's functions enters through that.
PyCFunctionWithKeywords pybindDispatcher = nullptr;

PyObject* claimingDispatcher(PyObject* self, PyObject* arguments, PyObject* keywords)
{
    core::claimThreadStorage();
    try {
        return pybindDispatcher(self, arguments, keywords);
    } catch (const std::bad_alloc&) {
        // pybind11 finishes a new object (its holder, its entry among the live objects) and words a
        // failed conversion after its own handler: an allocation that fails there would leave the
        // dispatcher into Python's C code and end the process.
        PyErr_NoMemory();
        return nullptr;
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_SystemError, error.what());
        return nullptr;
    }
}

// pybind11 makes every object of a bound class from what the class's tp_alloc hands it, without
// checking it for null: out of memory it would write through a null pointer. The module's classes
// allocate through this instead, which raises where Python's allocator answers null; pybind11 makes
// their objects from C++ (a result handed to Python, which its dispatcher then raises as MemoryError),
// or through newInstance below.
PyObject* allocateOrThrow(PyTypeObject* type, Py_ssize_t items)
{
    PyObject* object = PyType_GenericAlloc(type, items);
    if (object == nullptr) {
        PyErr_Clear();
        throw std::bad_alloc();
    }
    return object;
}

// The __new__ of the module's classes and of their Python subclasses (which inherit it): pybind11's
// own, with the allocation's failure raised as MemoryError. Python gives a subclass its generic
// allocator, which answers null, so a subclass allocates through allocateOrThrow from its first object on.
PyObject* newInstance(PyTypeObject* type, PyObject* arguments, PyObject* keywords)
{
    if (type->tp_alloc == PyType_GenericAlloc) {
        type->tp_alloc = allocateOrThrow;
    }
    try {
        return py::detail::pybind11_object_new(type, arguments, keywords);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    }
}

// The class makes its objects through newInstance and allocateOrThrow; a class that pybind11 did not
// make (none in the module) is left as it is. Python calls a class's tp_new directly, and `C.__new__`
// through the "__new__" of the nearest class that has one, which refuses a class whose tp_new differs
// from its own. pybind11's classes inherit theirs from pybind11's base class, so the class gets its own,
// made as Python makes it for a class that has a tp_new of its own: Python's wrapper of tp_new, bound
// to the class.
void checkAllocations(PyTypeObject* type, py::handle baseNew)
{
    if (type->tp_new != py::detail::pybind11_object_new || type->tp_alloc != PyType_GenericAlloc) {
        return;
    }
    const auto ownNew = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(reinterpret_cast<PyCFunctionObject*>(baseNew.ptr())->m_ml,
                          reinterpret_cast<PyObject*>(type), nullptr));
    if (!ownNew || PyDict_SetItemString(type->tp_dict, "__new__", ownNew.ptr()) != 0) {
        throw py::error_already_set();
    }
    type->tp_new = newInstance;
    type->tp_alloc = allocateOrThrow;
}

// A thread's first error in the module would make glibc claim the thread's storage for the C++
// runtime and end the process if memory has run out by then (core/base/thread_storage.h). Every call
// of the function claims it on entry instead, before the call's own allocations can use up what is left.
void claimThreadStorageOnEntry(py::handle attribute)
{
    if (PyObject_TypeCheck(attribute.ptr(), &PyStaticMethod_Type)) {
        claimThreadStorageOnEntry(attribute.attr("__func__"));
        return;
    }
    const py::handle function = py::detail::get_function(attribute);
    if (!function || !PyCFunction_Check(function.ptr())) {
        return;
    }
    PyMethodDef* const definition = reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml;
    const py::handle data = PyCFunction_GET_SELF(function.ptr());
    if (definition == nullptr || (definition->ml_flags & METH_KEYWORDS) == 0 || !data ||
        !py::isinstance<py::capsule>(data) ||
        !py::detail::is_function_record_capsule(py::reinterpret_borrow<py::capsule>(data))) {
        return;
    }
    const auto dispatcher = reinterpret_cast<PyCFunctionWithKeywords>(reinterpret_cast<void (*)()>(definition->ml_meth));
    if (dispatcher == claimingDispatcher) {
        return;
    }
    if (pybindDispatcher == nullptr) {
        pybindDispatcher = dispatcher;
    }
    if (dispatcher == pybindDispatcher) {
        definition->ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(claimingDispatcher));
    }
}

// A class-level property is handed its class when it is read through the class or one of its objects;
// its getter, called directly (`fget(x)`, `__get__(None, x)`), could be handed anything, and pybind11's
// getters of an enum's `__doc__` and `__members__` take what they are handed for a class (the first
// reads it as a type object). The property gets a getter that refuses anything but its class or a
// subclass with TypeError before the original runs.
py::object classOnlyProperty(py::handle owner, const std::string& name, py::handle property)
{
    const py::object getter = property.attr("fget");
    if (getter.is_none()) {
        return py::reinterpret_borrow<py::object>(property);
    }
    const auto ownerType = py::reinterpret_borrow<py::object>(owner);
    const py::cpp_function checked(
        [ownerType, getter, name](py::handle cls) -> py::object {
            if (!PyType_Check(cls.ptr()) || PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls.ptr()),
                                                             reinterpret_cast<PyTypeObject*>(ownerType.ptr())) == 0) {
                const auto className = ownerType.attr("__name__").cast<std::string>();
                throw py::type_error(className + "." + name + " is read from the class " + className +
                                     " or a subclass of it");
            }
            return getter(cls);
        },
        py::name(name.c_str()));
    // Made as pybind11 makes it, with an empty text: this property type cannot store any other, the
    // getter's own included.
    return py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(Py_TYPE(property.ptr())))(
        checked, property.attr("fset"), property.attr("fdel"), "");
}

// The module's classes, and so every class deriving from one of them.
std::vector<py::object>& guardedClasses()
{
    static auto* classes = new std::vector<py::object>(); // never destroyed: the hook may run until exit
    return *classes;
}

bool isGuarded(PyTypeObject* type)
{
    const auto& classes = guardedClasses();
    return std::any_of(classes.begin(), classes.end(), [type](const py::object& guarded) {
        return PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(guarded.ptr())) != 0;
    });
}

bool inClassOrder(PyObject* order, PyObject* type)
{
    if (order == nullptr || !PyTuple_Check(order)) {
        return false;
    }
    for (Py_ssize_t index = 0; index < PyTuple_GET_SIZE(order); ++index) {
        if (PyTuple_GET_ITEM(order, index) == type) {
            return true;
        }
    }
    return false;
}

// The audit hook's refusal: TypeError with the message, whose `%U` the class's name fills.
int refuse(const char* message, PyTypeObject* type)
{
    PyObject* const className = PyType_GetName(type);
    if (className != nullptr) {
        PyErr_Format(PyExc_TypeError, message, className);
        Py_DECREF(className);
    }
    return -1;
}

// An object of the module's classes keeps the class it was made as: pybind11 reads its storage as
// the C++ object of whatever class it has, and every bound instance has the same C layout, so
// Python's own check lets it take any other pybind11 class, and lets an object of a Python subclass
// take a class that derives from its class and another one.
int refuseNewClass(PyObject* object, PyObject* value)
{
    if (value == reinterpret_cast<PyObject*>(Py_TYPE(object)) || !isGuarded(Py_TYPE(object))) {
        return 0;
    }
    return refuse("__class__ assignment: the class of a '%U' object cannot be changed", Py_TYPE(object));
}

// A class keeps the module's classes it derives from: pybind11 settles, once per class, which C++
// values its objects hold, and finds each by its class; a module class gained, lost or exchanged
// through new bases would let that class's methods read storage that holds another value, or none.
// The module classes of the new class order are those of the new bases' orders. A change that keeps
// them (pure Python mixins exchanged, or the module classes reordered) leaves every value found.
int refuseNewBases(PyObject* type, PyObject* bases)
{
    // Anything but a non-empty tuple of classes Python refuses itself, after this event.
    if (!PyType_Check(type) || !PyTuple_Check(bases) || PyTuple_GET_SIZE(bases) == 0) {
        return 0;
    }
    for (Py_ssize_t index = 0; index < PyTuple_GET_SIZE(bases); ++index) {
        if (!PyType_Check(PyTuple_GET_ITEM(bases, index))) {
            return 0;
        }
    }
    PyObject* const order = reinterpret_cast<PyTypeObject*>(type)->tp_mro;
    for (const auto& guarded : guardedClasses()) {
        bool inherited = false;
        for (Py_ssize_t index = 0; index < PyTuple_GET_SIZE(bases) && !inherited; ++index) {
            inherited = inClassOrder(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(bases, index))->tp_mro,
                                     guarded.ptr());
        }
        if (inherited != inClassOrder(order, guarded.ptr())) {
            return refuse("__bases__ assignment: the zirude classes that '%U' derives from cannot change",
                          reinterpret_cast<PyTypeObject*>(type));
        }
    }
    return 0;
}

// Raised once, when the hook is added, to learn that it is in place: an audit hook answering
// "sys.addaudithook" with RuntimeError makes Python drop the new hook and report success.
constexpr const char* HOOK_CHECK_EVENT = "zirude.guardClasses";
bool hookAnswered = false;

// Class and base changes raise this audit event before Python checks anything, whichever way the
// setter is reached (a class's attributes cannot hide Python's own, `object.__dict__['__class__']`
// and `type.__dict__['__bases__']`). The hook sees every event of the process: the name comes first.
int refuseClassChange(const char* event, PyObject* arguments, void* /*data*/)
{
    if (std::strcmp(event, "object.__setattr__") != 0) {
        if (std::strcmp(event, HOOK_CHECK_EVENT) == 0) {
            hookAnswered = true;
        }
        return 0;
    }
    if (!PyTuple_Check(arguments) || PyTuple_GET_SIZE(arguments) != 3) {
        return 0;
    }
    PyObject* const object = PyTuple_GET_ITEM(arguments, 0);
    PyObject* const name = PyTuple_GET_ITEM(arguments, 1);
    PyObject* const value = PyTuple_GET_ITEM(arguments, 2);
    if (!PyUnicode_Check(name)) {
        return 0;
    }
    if (PyUnicode_CompareWithASCIIString(name, "__class__") == 0) {
        return refuseNewClass(object, value);
    }
    if (PyUnicode_CompareWithASCIIString(name, "__bases__") == 0) {
        return refuseNewBases(object, value);
    }
    return 0;
}

} // namespace

void guardClasses(const py::module_& module)
{
    PyTypeObject* const staticProperty = py::detail::get_internals().static_property_type;
    // Python's wrapper of the tp_new of pybind11's base class: a builtin whose self is that class.
    const py::object baseNew = py::reinterpret_borrow<py::object>(
        reinterpret_cast<PyObject*>(py::detail::get_internals().instance_base)).attr("__new__");
    if (!PyCFunction_Check(baseNew.ptr()) ||
        PyCFunction_GET_SELF(baseNew.ptr()) != reinterpret_cast<PyObject*>(py::detail::get_internals().instance_base)) {
        throw py::import_error("zirude cannot guard its classes: pybind11's base class has no __new__ of its own");
    }
    for (const auto& item : module.attr("__dict__").cast<py::dict>()) {
        if (!PyType_Check(item.second.ptr())) {
            continue;
        }
        auto* const type = reinterpret_cast<PyTypeObject*>(item.second.ptr());
        // Over a copy: class-level properties are replaced on the way.
        const auto members = py::reinterpret_steal<py::dict>(PyDict_Copy(type->tp_dict));
        if (!members) {
            throw py::error_already_set();
        }
        for (const auto& member : members) {
            auto attribute = py::reinterpret_borrow<py::object>(member.second);
            if (PyObject_TypeCheck(attribute.ptr(), &PyProperty_Type)) {
                const bool classLevel = PyObject_TypeCheck(attribute.ptr(), staticProperty);
                if (classLevel) {
                    attribute = classOnlyProperty(item.second, member.first.cast<std::string>(), attribute);
                    if (PyDict_SetItem(type->tp_dict, member.first.ptr(), attribute.ptr()) != 0) {
                        throw py::error_already_set();
                    }
                }
                for (const char* accessor : {"fget", "fset"}) {
                    refuseNoneAsSelf(attribute.attr(accessor), classLevel);
                    claimThreadStorageOnEntry(attribute.attr(accessor));
                }
            } else {
                refuseNoneAsSelf(attribute, false);
                claimThreadStorageOnEntry(attribute);
            }
        }
        checkAllocations(type, baseNew);
        // Last: no attribute of the class can be set, replaced or deleted any more.
        type->tp_flags |= Py_TPFLAGS_IMMUTABLETYPE;
        PyType_Modified(type);
        guardedClasses().push_back(py::reinterpret_borrow<py::object>(item.second));
    }
    // Audit hooks stay for the life of the process; one is enough.
    if (!hookAnswered) {
        if (PySys_AddAuditHook(refuseClassChange, nullptr) != 0 || PySys_Audit(HOOK_CHECK_EVENT, nullptr) != 0) {
            throw py::error_already_set();
        }
        if (!hookAnswered) {
            // Without the hook any program could give the module's objects another class.
            throw py::import_error("zirude cannot guard its classes: an audit hook refused to let it add its "
                                   "own (\"sys.addaudithook\" answered with RuntimeError)");
        }
    }
}

} // namespace python
