// CoreManager's property access by name: the name map turns a name into an identifier, the active
// model's set answers, and the type map's entry converts between the core value and Python. The lens
// range, the dead-pixel lists and the baud rate are written by routes of their own.

#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>
#include <vector>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/progress_notifier.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/image_data.h"
#include "core/types/preset_id.h"
#include "core/types/property_ids.h"
#include "core/types/version.h"
#include "python/core_manager.h"
#include "python/core_manager_lost_link.h"
#include "python/dead_pixels.h"
#include "python/pixel_coordinates.h"
#include "python/preset_id.h"
#include "python/registration.h"

namespace python {

namespace py = pybind11;

using core::PropertyIds;

namespace {

// Builds a failed result and passes it to checkResult, so these refusals reach Python in the same
// form as a core error. The logic_error is reached only if checkResult returns for it, which keeps
// the [[noreturn]] promise.
[[noreturn]] void raise(const std::string& message, const std::string& detail)
{
    checkResult(core::VoidResult::createError(message, detail));
    throw std::logic_error("a failed result passed the check");
}

// The two dead-pixel lists are written through writeDeadPixelList rather than through the type
// map, by both the plain and the confirmed write.
bool isDeadPixelList(core::PropertyId id)
{
    return id == PropertyIds::DEAD_PIXELS_CURRENT || id == PropertyIds::DEAD_PIXELS_FACTORY_CURRENT;
}

} // namespace

// Maps a Python-side name to its identifier through m_propertyIds; a name missing from the map
// raises "Property not found" with the name in the detail.
core::PropertyId CoreManager::findPropertyId(const std::string& name) const
{
    const auto found = m_propertyIds.find(name);
    if (found == m_propertyIds.end()) {
        raise("Property not found", core::format("property id '{}' not found", name));
    }
    return found->second;
}

// Answers false for an unknown name instead of raising, so a caller may probe any name. A known
// name is asked of a fresh transaction on the active model's set, and the readable and writable
// checks below follow the same rule.
bool CoreManager::isPropertyEnabled(const std::string& name)
{
    const auto found = m_propertyIds.find(name);
    return found != m_propertyIds.end() && activeProperties().createTransaction().isPropertyEnabled(found->second);
}

bool CoreManager::isPropertyReadable(const std::string& name)
{
    const auto found = m_propertyIds.find(name);
    return found != m_propertyIds.end() && activeProperties().createTransaction().isPropertyReadable(found->second);
}

bool CoreManager::isPropertyWritable(const std::string& name)
{
    const auto found = m_propertyIds.find(name);
    return found != m_propertyIds.end() && activeProperties().createTransaction().isPropertyWritable(found->second);
}

// The entry that entryOf picks for the identifier produces the text, reading what it needs through
// the same transaction.
std::string CoreManager::getPropertyDescription(const std::string& name)
{
    const core::PropertyId id = findPropertyId(name);
    const Transaction transaction = activeProperties().createTransaction();
    return entryOf(id, transaction).describe(id, transaction);
}

// The range is taken while the transaction is open and is turned into a Python object only after
// that scope closes, so no Python work runs under the transaction. A value type with no type-map
// entry or no minMaxGetter leaves range empty and raises.
py::object CoreManager::getMinAndMaxValidValues(const std::string& name)
{
    const core::PropertyId id = findPropertyId(name);
    PythonValue range;
    {
        const Transaction transaction = activeProperties().createTransaction();
        const auto found = m_typeMap.find(std::type_index(transaction.getValueType(id)));
        if (found != m_typeMap.end() && found->second.minMaxGetter) {
            range = found->second.minMaxGetter(id, transaction);
        }
    }
    if (range) {
        return range();
    }
    raise("Property has no numeric range", core::format("property id '{}' is not an arithmetic property", name));
}

// Searches the active set's own identifiers by name instead of m_propertyIds, so only a property
// of the active model is found. A property with no recorded minimum reports Version(0, 0, 0).
std::string CoreManager::getPropertyMinimumSupportedVersion(const std::string& name)
{
    std::optional<core::Version> version;
    {
        const Transaction transaction = activeProperties().createTransaction();
        for (const core::PropertyId id : transaction.getPropertyIds()) {
            if (id.getName() == name) {
                version = transaction.getMinimumVersion(id).value_or(core::Version(0, 0, 0));
                break;
            }
        }
    }
    if (!version) {
        raise("Property not found", core::format("property id '{}' not found", name));
    }
    return core::versionToString(*version);
}

// Runs as a read under onConnectedCore, which refuses it while detached after a loss and turns a
// success reached after a loss into that loss. The name is looked up before readability is
// checked, so an unknown name raises "Property not found", not "not readable".
py::object CoreManager::getPropertyValue(const std::string& name)
{
    return onConnectedCore(false, [&]() -> py::object {
        const core::PropertyId id = findPropertyId(name);
        if (!isPropertyReadable(name)) {
            raise("Property not readable", core::format("property id '{}' not readable", name));
        }
        core::Properties& properties = activeProperties();
        PythonValue value;
        {
            std::optional<Transaction> transaction = properties.createTransaction();
            // A model ends the transaction here when it finds its core gone or changed.
            properties.readPropertiesIfNeeded({id}, transaction);
            // The getter must not run on an ended transaction, so the emptied optional is raised
            // as a lost connection first.
            if (!transaction) {
                raise("Connection lost!", "refreshProperties failed");
            }
            value = entryOf(id, *transaction).getter(id, *transaction);
        }
        // The getter's result becomes a Python object only here, after the transaction's scope has
        // closed.
        return value();
    });
}

namespace {

// The lens-range switch of a model: the 640-class sets have their own member, the 1280-class set
// switches the preset of the lens-range pair.
template <typename Model>
core::VoidResult switchLensRange(Model& model, const core::PresetId& preset, core::ProgressController progress)
{
    if constexpr (requires { model.setActiveLensRange(preset, progress); }) {
        return model.setActiveLensRange(preset, progress);
    } else {
        return model.setPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, preset,
                               progress);
    }
}

} // namespace

// Runs as a write under onConnectedCore. std::visit hands the active target's model, held through
// a pointer, to the templated writer, so each model class gets its own instantiation.
void CoreManager::setPropertyValue(const std::string& name, const py::object& value)
{
    onConnectedCore(true, [&] {
        const core::PropertyId id = findPropertyId(name);
        if (!isPropertyWritable(name)) {
            raise("Property not writable", core::format("property id '{}' not writable", name));
        }
        std::visit([&](const auto& model) { writePropertyValue(*model, id, value); }, m_target->activeTarget);
    });
}

// Shared by both write routes. A value that does not cast to PresetId raises as an invalid value
// of the property's type, and a refused switch raises through checkResult. The preset is returned
// so the confirmed route can read it back.
template <typename Model>
core::PresetId CoreManager::selectLensRange(Model& model, core::PropertyId id, const py::object& value)
{
    const auto progress = core::ProgressSequenceImpl::create();
    core::PresetId preset;
    try {
        preset = py::cast<core::PresetId>(value);
    } catch (const py::cast_error& error) {
        raiseInvalidValueType(entryOf(id, model).typeName, error);
    }
    checkResult(switchLensRange(model, preset, progress));
    return preset;
}

template <typename Model>
void CoreManager::writePropertyValue(Model& model, core::PropertyId id, const py::object& value)
{
    // The lens range is handled before the refresh read below, so switching it reads nothing
    // first; the other special cases follow that read.
    if (id == PropertyIds::SELECTED_LENS_RANGE_CURRENT) {
        selectLensRange(model, id, value);
        return;
    }
    {
        // Reads the property if the model has not yet done so, in a transaction of its own that
        // ends before the write opens another.
        std::optional<Transaction> refresh = model.createTransaction();
        model.readPropertiesIfNeeded({id}, refresh);
    }
    if (isDeadPixelList(id)) {
        writeDeadPixelList(id, value, false);
        return;
    }
    if (id == PropertyIds::UART_BAUDRATE_CURRENT) {
        setUartBaudrate(model, id, value);
        return;
    }
    // The Python value is converted before the transaction opens, so a wrong type raises without
    // one. The write's outcome is known only from getLastWriteResult afterwards.
    const Write write = prepareWrite(entryOf(id, model), value);
    const Transaction transaction = model.createTransaction();
    write(id, transaction);
    checkResult(transaction.getLastWriteResult(id));
}

void CoreManager::setPropertyValueAndConfirm(const std::string& name, const py::object& value)
{
    onConnectedCore(true, [&] {
        const core::PropertyId id = findPropertyId(name);
        if (!isPropertyWritable(name)) {
            raise("Property not writable", core::format("property id '{}' not writable", name));
        }
        std::visit([&](const auto& model) { writePropertyValueAndConfirm(*model, id, value); },
                   m_target->activeTarget);
    });
}

// Unlike the plain write, no refresh read comes first, and the baud rate is checked before the
// other special cases.
template <typename Model>
void CoreManager::writePropertyValueAndConfirm(Model& model, core::PropertyId id, const py::object& value)
{
    if (id == PropertyIds::UART_BAUDRATE_CURRENT) {
        setUartBaudrate(model, id, value);
        return;
    }
    if (isDeadPixelList(id)) {
        writeDeadPixelList(id, value, true);
        return;
    }
    if (id == PropertyIds::SELECTED_LENS_RANGE_CURRENT) {
        // Storing the index alone would not switch the range: the write takes the lens-range route
        // with its preset trigger, and only the read-back is added.
        const core::PresetId preset = selectLensRange(model, id, value);
        // A new exclusive transaction, opened after the switch returns, compares the stored value
        // with the preset that was switched to.
        const ExclusiveTransaction exclusive = model.createConnectionExclusiveTransaction(false);
        checkResult(exclusive.confirmValue(id, preset));
        return;
    }
    // The value is converted before the exclusive transaction is taken. The prepared write
    // receives that transaction, and no result is checked here.
    const ConfirmedWrite write = prepareConfirmedWrite(entryOf(id, model), value);
    const ExclusiveTransaction exclusive = model.createConnectionExclusiveTransaction(false);
    write(id, exclusive);
}

// The property's value type decides the accepted Python form: a DeadPixels grid or a list of
// PixelCoordinates. That type and its name are read in a short transaction that ends before the
// cast, and a cast failure raises as an invalid value of that type.
void CoreManager::writeDeadPixelList(core::PropertyId id, const py::object& value, bool confirm)
{
    std::optional<core::DeadPixels> grid;
    std::optional<std::vector<core::PixelCoordinates>> coordinates;
    bool isGrid = false;
    std::string typeName;
    {
        const Transaction transaction = activeProperties().createTransaction();
        isGrid = std::type_index(transaction.getValueType(id)) == std::type_index(typeid(core::DeadPixels));
        typeName = entryOf(id, transaction).typeName;
    }
    try {
        if (isGrid) {
            grid = py::cast<DeadPixels>(value).getDeadPixels();
        } else {
            coordinates = toCorePixelCoordinates(py::cast<std::vector<PixelCoordinates>>(value));
        }
    } catch (const py::cast_error& error) {
        raiseInvalidValueType(typeName, error);
    }
    // The core checks the list before the model's clean trigger empties the core's own.
    checkResult(grid ? m_target->writeDeadPixelList(id, *grid, confirm)
                     : m_target->writeDeadPixelList(id, *coordinates, confirm));
}

template <typename Model>
void CoreManager::setUartBaudrate(Model& model, core::PropertyId id, const py::object& value)
{
    // A value that does not cast to a baud-rate item raises as an invalid value of the property's
    // type before any transaction opens.
    core::Baudrate::Item baudrate{};
    try {
        baudrate = py::cast<core::Baudrate::Item>(value);
    } catch (const py::cast_error& error) {
        raiseInvalidValueType(entryOf(id, model).typeName, error);
    }
    // The change decides whether a failure keeps the link; one it detaches is announced lost when
    // its transaction ends, which the lost-link slot hears before the error is raised.
    const core::VoidResult result = [&] {
        const ExclusiveTransaction exclusive = model.createConnectionExclusiveTransaction(false);
        return model.setBaudrate(exclusive, baudrate);
    }();
    if (!result.isOk()) {
        raise(result.getMessage(), result.getDetail());
    }
}

} // namespace python
