// The property type map: its entries per value type, the builders of their functions and the walk
// that decides which properties Python may see.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "core/base/format.h"
#include "core/base/standard_errors.h"
#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/types/article_number.h"
#include "core/types/baudrate.h"
#include "core/types/enumerations.h"
#include "core/types/gsk_table.h"
#include "core/types/image_data.h"
#include "core/types/nuc_matrix.h"
#include "core/types/preset_id.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"
#include "core/types/version.h"
#include "python/core_manager.h"
#include "python/core_text.h"
#include "python/dead_pixels.h"
#include "python/enum_class.h"
#include "python/enum_tables.h"
#include "python/path_argument.h"
#include "python/image_data.h"
#include "python/palette.h"
#include "python/pixel_coordinates.h"
#include "python/preset_id.h"
#include "python/registration.h"
#include "python/result_objects.h"
#include "python/snuc_matrix.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/palette.h"

namespace python {

namespace py = pybind11;

// The map from a core value type to its entry: the Python type name, the describe function, the
// getter, the min/max getter and the two setters. registerPropertyReturnTypes fills it. entryOf
// and collectVisibleProperties look types up in it by the std::type_index of the value type a
// transaction reports for a property.
CoreManager::TypeMap CoreManager::m_typeMap;

namespace {

// Frame size that image-data properties are shown with, whatever core is connected.
constexpr core::Size PROPERTY_IMAGE_SIZE{640, 480};

// Midnight of 1 January 1970, the zero point of the second counts that both time conversions below
// use.
const boost::posix_time::ptime UNIX_EPOCH(boost::gregorian::date(1970, 1, 1));

// Whole seconds since 1970 as a 32-bit count: earlier or later times wrap modulo 2^32.
std::uint32_t secondsSinceEpoch(const boost::posix_time::ptime& time)
{
    // total_seconds is signed, so a time before 1970 gives a negative count. Casting through 64
    // bits to 32 keeps only the low 32 bits: -1 second becomes 4294967295, and 2^32 + 5 seconds
    // becomes 5.
    const std::int64_t seconds = (time - UNIX_EPOCH).total_seconds();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds));
}

// The reverse conversion for writes. 0 gives 1970-01-01 00:00:00 and 86400 gives 1970-01-02
// 00:00:00. It takes a const reference and returns a ValueResult so that its signature fits the
// setter converter type of createSetter<Time, std::uint32_t>.
core::ValueResult<boost::posix_time::ptime> timeFromSeconds(const std::uint32_t& seconds)
{
    return UNIX_EPOCH + boost::posix_time::seconds(static_cast<long>(seconds));
}

// Wraps a conversion that cannot fail as a successful ValueResult, so that plain lambdas fit the
// setter converter signature.
template <typename T>
core::ValueResult<T> wrapped(const T& value)
{
    return core::ValueResult<T>(value);
}

} // namespace

// The entry is chosen by the core's value type of the property, not by the property itself. A type
// that was never entered raises through core::throwInvalidMapKey. The returned reference points
// into the static map.
const CoreManager::PropertyTypeData& CoreManager::entryOf(core::PropertyId id, const Transaction& transaction)
{
    const auto found = m_typeMap.find(std::type_index(transaction.getValueType(id)));
    if (found == m_typeMap.end()) {
        core::throwInvalidMapKey();
    }
    return found->second;
}

// Opens a transaction only for the lookup. It ends when the function returns, but the reference
// lives in the static map, not in the transaction, so it remains usable.
const CoreManager::PropertyTypeData& CoreManager::entryOf(core::PropertyId id, core::Properties& properties)
{
    const Transaction transaction = properties.createTransaction();
    return entryOf(id, transaction);
}

// For an entry named "int" and a description "Gain" this gives "Type: int | Info: Gain". An empty
// description gives just "Type: int". Enum entries wrap this text with their list of values.
std::string CoreManager::describe(core::PropertyId id, const Transaction& transaction)
{
    std::string text = core::format("Type: {}", entryOf(id, transaction).typeName);
    if (!id.getDescription().empty()) {
        text += core::format(" | Info: {}", id.getDescription());
    }
    return text;
}

// Turns a failed pybind11 cast into the module's own error: a failed VoidResult with the message
// "Invalid value type (expected type: X)" and the detail "cast error: ...", which checkResult
// raises. The logic_error after it ensures this function never returns normally, so the catch
// blocks of its callers never reach the end of a function that returns a value.
void CoreManager::raiseInvalidValueType(const std::string& typeName, const py::cast_error& error)
{
    const std::string what = error.what();
    // An empty what() text is reported as "Unknown exception".
    const std::string detail = core::format("cast error: {}", what.empty() ? std::string("Unknown exception") : what);
    checkResult(
        core::VoidResult::createError(core::format("Invalid value type (expected type: {})", typeName), detail));
    throw std::logic_error("a failed result passed the check");
}

// Converts the Python value into a core value before any transaction is touched; the returned
// Write applies it later to an id and a transaction. Only cast_error becomes "Invalid value type".
// A ValueError for a NUL in text, a converter's failure and Python errors pass through unchanged.
CoreManager::Write CoreManager::prepareWrite(const PropertyTypeData& entry, const py::object& value)
{
    try {
        return entry.setter(value);
    } catch (const py::cast_error& error) {
        raiseInvalidValueType(entry.typeName, error);
    }
}

// The same for writes that must be confirmed; their Write needs an ExclusiveTransaction.
CoreManager::ConfirmedWrite CoreManager::prepareConfirmedWrite(const PropertyTypeData& entry, const py::object& value)
{
    try {
        return entry.setterAndConfirm(value);
    } catch (const py::cast_error& error) {
        raiseInvalidValueType(entry.typeName, error);
    }
}

namespace {

// bool counts as arithmetic in C++, but it is excluded so that bool values are left entirely to
// pybind11's bool conversion.
template <typename T>
constexpr bool IS_NUMBER = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// True only for std::vector of numbers, such as std::vector<float> or std::vector<std::uint16_t>.
// A vector of PresetId or of pixel coordinates is left as it is.
template <typename T>
struct NumberList : std::false_type {};
template <typename T>
struct NumberList<std::vector<T>> : std::bool_constant<IS_NUMBER<T>> {};

// The result of a number hook of a value (__index__, __int__, __float__): an error that is no
// Exception (KeyboardInterrupt, SystemExit) is raised as itself, any other makes the cast fail.
py::object numberOrFailedCast(PyObject* number)
{
    // The hook succeeded: the new reference is taken over.
    if (number != nullptr) {
        return py::reinterpret_steal<py::object>(number);
    }
    // An error that is a BaseException but not an Exception, such as KeyboardInterrupt or
    // SystemExit, stays set and is raised as itself.
    if (PyErr_ExceptionMatches(PyExc_Exception) == 0) {
        throw py::error_already_set();
    }
    // Any ordinary exception is cleared, and the resulting cast_error ends in prepareWrite as
    // "Invalid value type".
    PyErr_Clear();
    throw py::cast_error("the value's number conversion raised");
}

// pybind11's number conversion clears whatever a value's number hook raised (its fallback even calls
// the hook a second time) and reports a failed cast, so Ctrl-C in a user's __index__ would end as
// "Invalid value type". Such a value is made a plain int or float here first, through the hooks
// pybind11 would call, in its order; ints, floats and values without number hooks convert without
// running Python code and are left to pybind11.
template <typename T>
py::object plainNumber(const py::object& value)
{
    // For floating point T, exact ints and floats (with their subclasses) and values that are not
    // numbers at all are left to pybind11. Anything else goes through PyNumber_Float. For example,
    // an int subclass object MyInt(2) is not an exact int, so it becomes 2.0 here.
    PyObject* object = value.ptr();
    if constexpr (std::is_floating_point_v<T>) {
        if (PyFloat_Check(object) || PyLong_CheckExact(object) || PyNumber_Check(object) == 0) {
            return value;
        }
        return numberOrFailedCast(PyNumber_Float(object));
    } else {
        // For integer T, ints including subclasses, floats (which pybind11 refuses for integer
        // types) and non-numbers are returned unchanged.
        if (PyLong_Check(object) || PyFloat_Check(object) || PyNumber_Check(object) == 0) {
            return value;
        }
        // Only signed targets try __index__ first. A failing __index__ that raised an ordinary
        // Exception falls through to PyNumber_Long, while KeyboardInterrupt escapes as
        // error_already_set, which this catch does not take.
        if (std::is_signed_v<T> && PyIndex_Check(object)) {
            try {
                return numberOrFailedCast(PyNumber_Index(object));
            } catch (const py::cast_error&) {
                // pybind11 tries __int__ next.
            }
        }
        return numberOrFailedCast(PyNumber_Long(object));
    }
}

// The value with its numbers (a number, or each item of a list of numbers) made plain; any other
// value as it is.
template <typename T>
py::object withPlainNumbers(const py::object& value)
{
    // Chooses the conversion by the target type at compile time: a single number, a list of
    // numbers, or anything else.
    if constexpr (IS_NUMBER<T>) {
        return plainNumber<T>(value);
    } else if constexpr (NumberList<T>::value) {
        // str and bytes are sequences too, but they are not lists of numbers. Like any
        // non-sequence, they go to pybind11 unchanged, which then refuses or converts them.
        if (PySequence_Check(value.ptr()) == 0 || py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) {
            return value;
        }
        // The size is read once, and each item is fetched through the sequence's __getitem__. For
        // a std::vector<float> target, [1, MyInt(2)] becomes [1, 2.0] in a new list, and the
        // caller's object is not changed.
        const auto items = py::reinterpret_borrow<py::sequence>(value);
        py::list plain;
        for (std::size_t index = 0, size = items.size(); index < size; ++index) {
            plain.append(plainNumber<typename T::value_type>(items[index]));
        }
        return plain;
    } else {
        return value;
    }
}

// pybind11's conversion of the object, with its numbers made plain first; a text holding a NUL is
// refused.
template <typename T>
T fromPython(const py::object& object)
{
    // Text skips the number step, but text holding a NUL is refused with ValueError by
    // checkedText.
    if constexpr (std::is_same_v<T, std::string>) {
        return checkedText(py::cast<std::string>(object));
    } else {
        // The original object is used for everything except numbers and number lists; pybind11
        // raises cast_error when the type does not fit.
        return py::cast<T>(withPlainNumbers<T>(object));
    }
}

// The Python object's value as CoreT: pybind11's conversion to PyT, then the converter when there is
// one. A converter's failure is raised with its message.
template <typename CoreT, typename PyT>
CoreT convertFromPython(const py::object& object, const std::function<core::ValueResult<CoreT>(const PyT&)>& converter)
{
    // Same core and Python type with no converter: a direct conversion. A converter, when given,
    // is still used even when the two types are the same.
    if constexpr (std::is_same_v<CoreT, PyT>) {
        if (!converter) {
            return fromPython<CoreT>(object);
        }
    }
    // Different types without a converter raise a logic_error only when the write is attempted,
    // not when the entry is registered.
    if (!converter) {
        throw std::logic_error("entry without a converter between different types");
    }
    // valueOrThrow raises the converter's failure, for example a text that parseArticleNumber does
    // not accept.
    return valueOrThrow(converter(fromPython<PyT>(object)));
}

// A value handed to Python; text from the core may hold bytes that are not UTF-8.
template <typename T>
py::object toPython(T&& value)
{
    // Core text goes through textFromCore, because it may hold bytes that are not UTF-8. Every
    // other type goes through resultObject.
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, std::string>) {
        return textFromCore(value);
    } else {
        return resultObject(std::forward<T>(value));
    }
}

} // namespace

// The getter works in two steps. Inside the transaction it reads the value and keeps a copy. It
// then returns a callable that builds the Python object only when called, so the caller can create
// Python objects after the transaction has ended.
template <typename CoreT, typename PyT>
decltype(CoreManager::PropertyTypeData::getter) CoreManager::createGetter(GetterConverter<CoreT, PyT> converter)
{
    return [converter = std::move(converter)](core::PropertyId id, const Transaction& transaction) -> PythonValue {
        // A property without a value raises through core::throwBadOptionalAccess. A value that
        // holds a failure is raised by valueOrThrow on the next line.
        const core::OptionalResult<CoreT> result = transaction.getValue<CoreT>(id);
        if (!result) {
            core::throwBadOptionalAccess();
        }
        // The value is held through a shared_ptr, so copying the returned callable copies only the
        // pointer. In the same-type case, the value is moved out when the callable runs.
        auto value = std::make_shared<CoreT>(valueOrThrow(*result));
        if constexpr (std::is_same_v<CoreT, PyT>) {
            if (!converter) {
                return [value]() { return toPython(std::move(*value)); };
            }
        }
        if (!converter) {
            throw std::logic_error("entry without a converter between different types");
        }
        return [value, converter]() { return toPython(converter(*value)); };
    };
}

// The Python value is converted once, when the setter runs (in prepareWrite). The Write shares
// that converted value and passes it to setValue; checkResult raises the core's refusal.
template <typename CoreT, typename PyT>
decltype(CoreManager::PropertyTypeData::setter) CoreManager::createSetter(SetterConverter<CoreT, PyT> converter)
{
    return [converter = std::move(converter)](const py::object& object) -> Write {
        auto value = std::make_shared<const CoreT>(convertFromPython<CoreT, PyT>(object, converter));
        return [value](core::PropertyId id, const Transaction& transaction) {
            checkResult(transaction.setValue<CoreT>(id, *value));
        };
    };
}

// The same as createSetter, but the value is written with setValueAndConfirm and needs an
// exclusive transaction.
template <typename CoreT, typename PyT>
decltype(CoreManager::PropertyTypeData::setterAndConfirm) CoreManager::createSetterAndConfirm(
    SetterConverter<CoreT, PyT> converter)
{
    return [converter = std::move(converter)](const py::object& object) -> ConfirmedWrite {
        auto value = std::make_shared<const CoreT>(convertFromPython<CoreT, PyT>(object, converter));
        return [value](core::PropertyId id, const ExclusiveTransaction& transaction) {
            checkResult(transaction.setValueAndConfirm<CoreT>(id, *value));
        };
    };
}

// Only int32, uint32 and double look for a range. The property's adapter leads to its stored
// value, and a dynamic_cast to PropertyValueArithmetic<T> decides whether the value is ranged. For
// example, a ranged int property answers [min, max]; every other case, including a missing
// adapter, answers an empty list.
template <typename T>
decltype(CoreManager::PropertyTypeData::minMaxGetter) CoreManager::createMinAndMaxValidValuesGetter()
{
    return [](core::PropertyId id, const Transaction& transaction) -> PythonValue {
        // Only these value types have ranged property values; the others always answer no range.
        if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, double>) {
            const core::PropertyAdapterBase* adapter = transaction.getAdapter(id);
            if (adapter) {
                const auto* ranged = dynamic_cast<const core::PropertyValueArithmetic<T>*>(
                    transaction.getValuesTransaction().getValue(adapter->getPropertyId()));
                if (ranged) {
                    return [min = ranged->getMin(), max = ranged->getMax()]() -> py::object {
                        return resultList(std::array<T, 2>{min, max});
                    };
                }
            }
        } else {
            (void)id;
            (void)transaction;
        }
        return []() -> py::object { return resultList(std::array<int, 0>{}); };
    };
}

// For types converted as they are, the same type is used on both sides and no converter is given.
// int16 and float also get a min/max getter, but it always answers an empty list; bool, str,
// pairs, path and lists get none. The module parameter is unused.
template <typename T>
void CoreManager::registerBasicTypeAddToMap(const py::module_&, const std::string& typeName)
{
    decltype(PropertyTypeData::minMaxGetter) minMax;
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int16_t> ||
                  std::is_same_v<T, std::uint32_t> || std::is_same_v<T, double> || std::is_same_v<T, float>) {
        minMax = createMinAndMaxValidValuesGetter<T>();
    }
    m_typeMap.emplace(typeid(T), PropertyTypeData{typeName, &CoreManager::describe, createGetter<T, T>({}), std::move(minMax),
                                                  createSetter<T, T>({}), createSetterAndConfirm<T, T>({})});
}

// For types shown to Python in another form. These entries have no min/max getter. Version and the
// uint32 triple pass empty setters.
template <typename T>
void CoreManager::registerValueAndAddToMap(const py::module_&, const char* typeName,
                                           decltype(PropertyTypeData::getter) getter,
                                           decltype(PropertyTypeData::setter) setter,
                                           decltype(PropertyTypeData::setterAndConfirm) setterAndConfirm)
{
    m_typeMap.emplace(typeid(T), PropertyTypeData{typeName, &CoreManager::describe, std::move(getter), {},
                                                  std::move(setter), std::move(setterAndConfirm)});
}

// The enum class is registered in the module every time, even when its item type already has a map
// entry, in which case that entry is kept.
template <typename X>
void CoreManager::registerEnumTypeAddToMap(const py::module_& module, const char* pythonName)
{
    using Item = typename X::Item;
    registerEnum<X>(module, pythonName);
    // A type entered before keeps its entry untouched, wrappers included.
    if (m_typeMap.contains(typeid(Item))) {
        return;
    }
    registerBasicTypeAddToMap<Item>(module, pythonName);
    PropertyTypeData& entry = m_typeMap.at(typeid(Item));

    // The identifiers are joined in enumItems order, for example "A, B, C".
    std::string identifiers;
    for (const auto& [item, row] : enumItems<X>()) {
        identifiers += (identifiers.empty() ? "" : ", ") + std::string(row.identifier);
    }
    // The entry's describe function is wrapped, giving for example "Values: [A, B] | Type: Sensor
    // | Info: ...".
    entry.describe = [identifiers, previous = std::move(entry.describe)](core::PropertyId id, const Transaction& transaction) {
        return core::format("Values: [{}] | {}", identifiers, previous(id, transaction));
    };

    // Python programs may name an item by its identifier; anything that is not text is converted as
    // an enum member. Confirmed writes take members only.
    entry.setter = [previous = std::move(entry.setter)](const py::object& object) -> Write {
        // Text is tried first. When the cast fails, the value goes to the plain setter, which
        // converts it as an enum member.
        std::string text;
        try {
            text = py::cast<std::string>(object);
        } catch (const py::cast_error&) {
            return previous(object);
        }
        // The identifier is resolved now, before any transaction, and the Write captures only the
        // resolved item.
        const Item item = enumFromString<X>(text);
        return [item](core::PropertyId id, const Transaction& transaction) {
            checkResult(transaction.setValue<Item>(id, item));
        };
    };
}

// Called once at module setup. The order matters for the module namespace, as the comment above
// the enum list explains, and also for the four part enums at the end, which must exist before the
// PresetId class.
void CoreManager::registerPropertyReturnTypes(const py::module_& module)
{
    registerBasicTypeAddToMap<std::int32_t>(module, "int");
    registerBasicTypeAddToMap<std::int16_t>(module, "int16_t");
    registerBasicTypeAddToMap<std::uint32_t>(module, "unsigned");
    registerBasicTypeAddToMap<bool>(module, "bool");
    registerBasicTypeAddToMap<double>(module, "double");
    registerBasicTypeAddToMap<float>(module, "float");
    registerBasicTypeAddToMap<std::string>(module, "str");
    registerBasicTypeAddToMap<std::pair<std::int16_t, std::int16_t>>(module, "pairOfInts");
    registerBasicTypeAddToMap<std::pair<float, float>>(module, "pairOfFloats");
    registerBasicTypeAddToMap<std::filesystem::path>(module, "path");
    registerBasicTypeAddToMap<std::vector<float>>(module, "listOfFloat");

    // Members are exported into one module namespace in this order, so an identifier that several
    // enumerations share names the member of the one registered last (ALL is PersistenceGroup's,
    // HDMI and USB are FirmwareType's).
    registerEnumTypeAddToMap<core::BaudrateCommon>(module, "Baudrate");
    registerEnumTypeAddToMap<core::VideoStandartCvbs>(module, "VideoStandartCvbs");
    registerEnumTypeAddToMap<core::VideoStandartHdmi>(module, "VideoStandartHdmi");
    registerEnumTypeAddToMap<core::AuxilaryPinTriggerMode>(module, "AuxilaryPinTriggerMode");
    registerEnumTypeAddToMap<core::AuxilaryPinTriggerState>(module, "AuxilaryPinTriggerState");
    registerEnumTypeAddToMap<core::Sensor>(module, "Sensor");
    registerEnumTypeAddToMap<core::Framerate>(module, "Framerate");
    registerEnumTypeAddToMap<core::Core>(module, "Core");
    registerEnumTypeAddToMap<core::Focus>(module, "Focus");
    registerEnumTypeAddToMap<core::DetectorSensitivity>(module, "DetectorSensitivity");
    registerEnumTypeAddToMap<core::TimeDomainAveraging>(module, "Averaging");
    registerEnumTypeAddToMap<PythonSensorCint>(module, "SensorCint");
    registerEnumTypeAddToMap<core::ImageGenerator>(module, "ImageGenerator");
    registerEnumTypeAddToMap<core::InternalShutterState>(module, "InternalShutterState");
    registerEnumTypeAddToMap<core::ShutterUpdateMode>(module, "ShutterUpdateMode");
    registerEnumTypeAddToMap<core::VideoFormat>(module, "VideoFormat");
    registerEnumTypeAddToMap<core::ReticleMode>(module, "ReticleMode");
    // The preset identifiers convert through the class PresetId, registered below.
    registerBasicTypeAddToMap<core::PresetId>(module, "PresetId");
    registerBasicTypeAddToMap<std::vector<core::PresetId>>(module, "List_PresetId");
    registerEnumTypeAddToMap<core::MotorFocusMode>(module, "MotorFocusMode");
    registerEnumTypeAddToMap<core::Plugin>(module, "Plugin");
    registerEnumTypeAddToMap<core::FirmwareType>(module, "FirmwareType");
    registerEnumTypeAddToMap<core::ImageEqualizationType>(module, "ImageEqualizationType");
    registerEnumTypeAddToMap<core::BolometerConfigurationSelectZoz1280>(module, "BolometerConfigurationSelect");
    registerEnumTypeAddToMap<core::PersistenceGroup>(module, "PersistenceGroup");

    // An article number is shown to Python as str. toString may fail, and that failure is raised
    // when the value is read. Both setters parse the text with parseArticleNumber.
    registerValueAndAddToMap<core::ArticleNumber>(
        module, "str", createGetter<core::ArticleNumber, std::string>([](const core::ArticleNumber& number) {
            return valueOrThrow(number.toString());
        }),
        createSetter<core::ArticleNumber, std::string>(&core::parseArticleNumber),
        createSetterAndConfirm<core::ArticleNumber, std::string>(&core::parseArticleNumber));
    // Versions can only be read: both setters are left empty.
    registerValueAndAddToMap<core::Version>(module, "str", createGetter<core::Version, std::string>(&core::versionToString),
                                            {}, {});
    // A read-only value. The typed value is read only to check that it exists and did not fail;
    // Python then gets the core's own string form of the property, fetched inside the transaction.
    registerValueAndAddToMap<std::array<std::uint32_t, 3>>(
        module, "str",
        [](core::PropertyId id, const Transaction& transaction) -> PythonValue {
            const auto result = transaction.getValue<std::array<std::uint32_t, 3>>(id);
            if (!result) {
                core::throwBadOptionalAccess();
            }
            checkResult(result->toVoidResult());
            return [text = transaction.getPropertyValueAsString(id)]() -> py::object { return textFromCore(text); };
        },
        {}, {});

    // The list passes through withPlainNumbers, so each item is made a plain float before the
    // matrix is built.
    const auto nucToList = [](const core::NucMatrix& matrix) { return matrix.values; };
    const auto listToNuc = [](const std::vector<float>& values) { return wrapped(core::NucMatrix{values}); };
    registerValueAndAddToMap<core::NucMatrix>(module, "List_float",
                                              createGetter<core::NucMatrix, std::vector<float>>(nucToList),
                                              createSetter<core::NucMatrix, std::vector<float>>(listToNuc),
                                              createSetterAndConfirm<core::NucMatrix, std::vector<float>>(listToNuc));
    const auto snucToList = [](const core::SnucMatrix& matrix) { return matrix.values; };
    const auto listToSnuc = [](const std::vector<float>& values) { return wrapped(core::SnucMatrix{values}); };
    registerValueAndAddToMap<core::SnucMatrix>(module, "List_float",
                                               createGetter<core::SnucMatrix, std::vector<float>>(snucToList),
                                               createSetter<core::SnucMatrix, std::vector<float>>(listToSnuc),
                                               createSetterAndConfirm<core::SnucMatrix, std::vector<float>>(listToSnuc));
    // An SNUC table is exposed as the Python SnucMatrix class rather than as a list.
    const auto tableToPython = [](const core::SnucTable& table) { return SnucMatrix(table); };
    const auto pythonToTable = [](const SnucMatrix& table) { return wrapped(table.getMatrix()); };
    registerValueAndAddToMap<core::SnucTable>(module, "SnucTable",
                                              createGetter<core::SnucTable, SnucMatrix>(tableToPython),
                                              createSetter<core::SnucTable, SnucMatrix>(pythonToTable),
                                              createSetterAndConfirm<core::SnucTable, SnucMatrix>(pythonToTable));
    using Gsk = std::vector<std::uint16_t>;
    // Each item is converted as uint16; the unsigned path of plainNumber uses only PyNumber_Long.
    const auto gskToList = [](const core::GskTable& table) { return table.values; };
    const auto listToGsk = [](const Gsk& values) { return wrapped(core::GskTable{values}); };
    registerValueAndAddToMap<core::GskTable>(module, "List_uint16", createGetter<core::GskTable, Gsk>(gskToList),
                                             createSetter<core::GskTable, Gsk>(listToGsk),
                                             createSetterAndConfirm<core::GskTable, Gsk>(listToGsk));
    const auto paletteToPython = [](const qvnlib::Palette& palette) { return Palette(palette); };
    const auto pythonToPalette = [](const Palette& palette) { return wrapped(palette.paletteData()); };
    registerValueAndAddToMap<qvnlib::Palette>(module, "Palette", createGetter<qvnlib::Palette, Palette>(paletteToPython),
                                              createSetter<qvnlib::Palette, Palette>(pythonToPalette),
                                              createSetterAndConfirm<qvnlib::Palette, Palette>(pythonToPalette));
    // Image data read from a property always gets the fixed 640x480 frame size, whatever the
    // connected core is.
    const auto imageToPython = [](const core::ImageData& image) { return ImageData(image, PROPERTY_IMAGE_SIZE); };
    const auto pythonToImage = [](const ImageData& image) { return wrapped(image.imageData()); };
    registerValueAndAddToMap<core::ImageData>(module, "ImageData", createGetter<core::ImageData, ImageData>(imageToPython),
                                              createSetter<core::ImageData, ImageData>(pythonToImage),
                                              createSetterAndConfirm<core::ImageData, ImageData>(pythonToImage));
    const auto deadToPython = [](const core::DeadPixels& pixels) { return DeadPixels(pixels); };
    const auto pythonToDead = [](const DeadPixels& pixels) { return wrapped(pixels.getDeadPixels()); };
    registerValueAndAddToMap<core::DeadPixels>(module, "DeadPixels", createGetter<core::DeadPixels, DeadPixels>(deadToPython),
                                               createSetter<core::DeadPixels, DeadPixels>(pythonToDead),
                                               createSetterAndConfirm<core::DeadPixels, DeadPixels>(pythonToDead));
    using CorePixels = std::vector<core::PixelCoordinates>;
    using PythonPixels = std::vector<PixelCoordinates>;
    // The conversion goes through the 1-based Python coordinates, with order and duplicates kept.
    const auto pythonToPixels = [](const PythonPixels& pixels) { return wrapped(toCorePixelCoordinates(pixels)); };
    registerValueAndAddToMap<CorePixels>(module, "ListPixelCoordinates",
                                         createGetter<CorePixels, PythonPixels>(&toPythonPixelCoordinates),
                                         createSetter<CorePixels, PythonPixels>(pythonToPixels),
                                         createSetterAndConfirm<CorePixels, PythonPixels>(pythonToPixels));
    using Time = boost::posix_time::ptime;
    // A time property is exposed as unsigned seconds since 1970, using the two conversions at the
    // top of this file.
    registerValueAndAddToMap<Time>(module, "unsigned", createGetter<Time, std::uint32_t>(&secondsSinceEpoch),
                                   createSetter<Time, std::uint32_t>(&timeFromSeconds),
                                   createSetterAndConfirm<Time, std::uint32_t>(&timeFromSeconds));

    // The enums of the preset identifier's parts; module-level NOT_DEFINED ends as Range's member.
    registerEnum<core::Lens>(module, "Lens");
    // These are registered only as enums, with no map entries; registerPresetIdClass below needs
    // all four.
    registerEnum<core::LensVariant>(module, "LensVariant");
    registerEnum<core::PresetVersion>(module, "PresetVersion");
    registerEnum<core::Range>(module, "Range");
    registerPresetIdClass(module);
}

// The names keep the set's order, while ids maps each name to its identifier. With a repeated
// name, ids keeps the first identifier and names lists it twice. On a raise, the outputs hold only
// the properties collected so far.
void CoreManager::collectVisibleProperties(core::Properties& properties, std::vector<std::string>& names,
                                           std::map<std::string, core::PropertyId>& ids)
{
    names.clear();
    ids.clear();
    const Transaction transaction = properties.createTransaction();
    // The set orders identifiers by their numbers, which follow the registration order.
    for (const core::PropertyId id : transaction.getPropertyIds()) {
        if (id.isInternal()) {
            continue;
        }
        // The type check comes before the availability check, so an unregistered type fails the
        // whole call even for a property that would not have been shown.
        if (!m_typeMap.contains(std::type_index(transaction.getValueType(id)))) {
            checkResult(core::VoidResult::createError(
                "Property type is not registered!",
                core::format("Property {} allowed but its type is not registered!", id.getName())));
        }
        // A property is listed only when it is both available and supported on the connected core.
        if (transaction.isPropertyAvailable(id) && transaction.isPropertySupported(id)) {
            names.push_back(id.getName());
            ids.emplace(id.getName(), id);
        }
    }
}

} // namespace python
