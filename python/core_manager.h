#pragma once
// The Python front's manager of one camera core (class "CoreManager"): it loads the hardware plug-ins,
// owns the target object and turns each Python call into calls on the active model, raising every
// failed result. It also holds the module's registration (which classes and enums importing `zirude`
// creates, and in which order) and the property type map: per value type of a property, the name
// Python users see and the functions that describe, read, bound, write and confirm a value of that type.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <boost/dll/shared_library.hpp>
#include <boost/signals2/connection.hpp>

#include "core/base/result.h"
#include "core/connection/hardware_plugins.h"
#include "core/connection/serial_port_info.h"
#include "core/properties/properties.h"
#include "core/types/baudrate.h"
#include "core/types/enumerations.h"
#include "core/types/preset_id.h"
#include "core/types/property_id.h"
#include "python/instance_guard.h"
// streaming, capture and colourisation
#include <cstdint>
#include <memory>
#include "core/connection/stream_interface.h"
#include "core/types/enumerations.h"
#include "python/image.h"
#include "python/image_data.h"
#include "python/palette.h"
#include "python/stream_model.h"
#include "python/ebus_device.h"

class VuvarezEvozTargetProperties;

namespace python {

class CoreManager {
public:
    // Registers every class and enum of the module, in the fixed order the module presents them.
    static void registerWrapper(const pybind11::module_& module);

    // Sets logging up, loads the plug-ins beside the module, creates the target and the name map.
    CoreManager();
    ~CoreManager();
    // The target's signals call slots bound to this instance, and Python owns each instance alone:
    // a copy or a moved-from instance would leave those slots pointing at the wrong object.
    CoreManager(const CoreManager&) = delete;
    CoreManager(CoreManager&&) = delete;
    CoreManager& operator=(const CoreManager&) = delete;
    CoreManager& operator=(CoreManager&&) = delete;

    // Connection and device control. Connects and disconnect stop the stream first; connects,
    // disconnect, resets and reset triggers rebuild the name map on leaving, also when they raise.
    void connectUartAuto();
    void connectUartPort(const std::string& port);
    void connectUart(const std::string& port, core::Baudrate::Item baudrate);
    void connectUartString(const std::string& port, const std::string& baudrate);
    std::vector<EbusDevice> findEbusDevices();
    void connectEbusWithID(const std::string& connectionID);
    void connectEbusWithDevice(const EbusDevice& device);
    void disconnect();
    // The port of a serial connection; empty over a plug-in or without a connection.
    std::string getPortName();
    void resetCore();
    void resetToFactoryDefault();
    void savePersistanceGroup(core::PersistenceGroup::Item group);
    void activateCommonTrigger(core::CommonTrigger::Item trigger);
    void activateCommonTriggerString(const std::string& trigger);
    bool supportsCommonTrigger(core::CommonTrigger::Item trigger);
    bool supportsCommonTriggerString(const std::string& trigger);
    void activateResetTriggerAndReconnect(core::ResetTrigger::Item trigger);
    void activateResetTriggerAndReconnectString(const std::string& trigger);
    bool supportsResetTrigger(core::ResetTrigger::Item trigger);
    bool supportsResetTriggerString(const std::string& trigger);
    void runNucOffsetUpdate();
    // Bits of the status word, read from the core in an exclusive transaction.
    bool isNucActive();
    bool isCameraNotReady();
    bool isCameraInMain();
    bool isCameraInLoader();
    bool isAnyTriggerActive();
    void updateFirmware(const std::string& firmwarePath);

    // Property access by name. Names outside the name map are "Property not found" (the three tests
    // answer false instead); nothing here rebuilds the map.
    std::vector<std::string> getPropertyIds() const { return m_propertyNames; }
    bool hasProperty(const std::string& name) { return isPropertyEnabled(name); }
    std::string getPropertyDescription(const std::string& name);
    pybind11::object getMinAndMaxValidValues(const std::string& name);
    // Searches every adapter of the active set, so internal properties answer too.
    std::string getPropertyMinimumSupportedVersion(const std::string& name);
    bool isPropertyEnabled(const std::string& name);
    bool isPropertyReadable(const std::string& name);
    bool isPropertyWritable(const std::string& name);
    pybind11::object getPropertyValue(const std::string& name);
    void setPropertyValue(const std::string& name, const pybind11::object& value);
    void setPropertyValueAndConfirm(const std::string& name, const pybind11::object& value);

    using Transaction = core::Properties::PropertiesTransaction;
    using ExclusiveTransaction = core::Properties::ConnectionExclusiveTransaction;

    // Converting between Python and core values may run Python code (a user's `__index__`), which may
    // switch to another thread or call back into this manager. No such code runs while a transaction
    // holds a property set's lock: a value is read inside the transaction and made a Python object
    // after it ends, and a Python value is converted before the transaction that writes it begins.
    using PythonValue = std::function<pybind11::object()>;
    using Write = std::function<void(core::PropertyId, const Transaction&)>;
    using ConfirmedWrite = std::function<void(core::PropertyId, const ExclusiveTransaction&)>;

    // One entry of the type map. minMaxGetter is empty for types without a numeric range, setter and
    // setterAndConfirm for read-only types; callers check before calling. The setters convert the
    // object (pybind11::cast_error when it does not fit) and give back the write of the core value.
    struct PropertyTypeData {
        std::string typeName;
        std::function<std::string(core::PropertyId, const Transaction&)> describe;
        std::function<PythonValue(core::PropertyId, const Transaction&)> getter;
        std::function<PythonValue(core::PropertyId, const Transaction&)> minMaxGetter;
        std::function<Write(const pybind11::object&)> setter;
        std::function<ConfirmedWrite(const pybind11::object&)> setterAndConfirm;
    };

    // The setters of the entry, with a failed conversion raised as "Invalid value type" (see
    // raiseInvalidValueType). Called with no transaction open.
    static Write prepareWrite(const PropertyTypeData& entry, const pybind11::object& value);
    static ConfirmedWrite prepareConfirmedWrite(const PropertyTypeData& entry, const pybind11::object& value);

private:
    friend class CoreManagerTestAccess;

    // The class "CoreManager" with its methods and docstrings.
    static void defineClass(const pybind11::module_& module);

    // Empties the name list and map and fills them from the active model's set.
    void updatePropertyMap();
    // Runs the call, then rebuilds the name map, also when the call raised. A rebuild that fails
    // while the call's own error is on its way is logged, so that error is what Python sees.
    template <typename Call>
    void withMapRebuild(Call&& call);
    // The target's signals: a lost connection stops the stream, detaches and rebuilds the map; a
    // change of device type stops the stream.
    void targetSlotDisconnect();
    void targetSlotStopStream(const core::TransactionSummary& summary);
    // Detaches every model, active or not, each in a connection-state transaction of its own.
    void disconnectTarget();
    // Runs a call that reaches the connected core. On a manager whose target was detached after a
    // lost link it raises the not-connected error ("Unable to write - no connection!" for a call that
    // writes, "Unable to read - no connection!" otherwise) without calling. A call that succeeds while
    // the link is found lost fails with "Connection lost!"; a call that fails keeps its own error.
    template <typename Call>
    auto onConnectedCore(bool writes, Call&& call) -> std::invoke_result_t<Call&>;
    void refuseWhenDetachedAfterLoss(bool writes) const;
    void raiseIfLinkLostSince(std::uint64_t lostBefore) const;
    // Stops the stream when the streaming members hold one.
    void stopStreamIfRunning();
    // Tries the listed ports at each baud rate until one connects.
    void scanUartPorts(const std::vector<core::connection::SerialPortInfo>& ports);
    void connectEbusDevice(const core::connection::EbusDevice& device);
    // Reads the active model's status word.
    std::uint32_t readStatusWord();
    // The write routes, one instance per model.
    template <typename Model>
    void writePropertyValue(Model& model, core::PropertyId id, const pybind11::object& value);
    template <typename Model>
    void writePropertyValueAndConfirm(Model& model, core::PropertyId id, const pybind11::object& value);
    // The selected lens range: converts the object to a preset identifier ("Invalid value type" when it
    // is none) and switches the active range to it through the model's preset selection.
    template <typename Model>
    core::PresetId selectLensRange(Model& model, core::PropertyId id, const pybind11::object& value);
    // A dead-pixel list: refuses a value that does not convert to the list's type, then hands the list
    // to the target, which checks it before the model's clean trigger empties the core's list.
    void writeDeadPixelList(core::PropertyId id, const pybind11::object& value, bool confirm);
    // Switches the link's rate; a failure that may leave the two ends at different rates leaves the
    // manager as after a lost link (the model's set decides and announces it).
    template <typename Model>
    void setUartBaudrate(Model& model, core::PropertyId id, const pybind11::object& value);
    // The identifier of a name in the map; "Property not found" otherwise.
    core::PropertyId findPropertyId(const std::string& name) const;
    core::Properties& activeProperties() const;

    using TypeMap = std::map<std::type_index, PropertyTypeData>;
    template <typename CoreT, typename PyT>
    using GetterConverter = std::function<PyT(const CoreT&)>;
    template <typename CoreT, typename PyT>
    using SetterConverter = std::function<core::ValueResult<CoreT>(const PyT&)>;

    // Fills the type map and registers the enum classes of the property value types and PresetId.
    static void registerPropertyReturnTypes(const pybind11::module_& module);

    // Written only while the module is imported, read afterwards.
    static const TypeMap& getTypeMap() { return m_typeMap; }

    // The names of the properties Python may see on the set, in identifier order, and the map from
    // name to identifier: internal properties are skipped; the others must have a registered value
    // type ("Property type is not registered!" otherwise, the walk ending there) and are listed when
    // available and supported. updatePropertyMap runs this on the active model's set.
    static void collectVisibleProperties(core::Properties& properties, std::vector<std::string>& names,
                                         std::map<std::string, core::PropertyId>& ids);

    // Entry builders; a type that already has an entry keeps it.
    template <typename T>
    static void registerBasicTypeAddToMap(const pybind11::module_& module, const std::string& typeName);
    template <typename T>
    static void registerValueAndAddToMap(const pybind11::module_& module, const char* typeName,
                                         decltype(PropertyTypeData::getter) getter,
                                         decltype(PropertyTypeData::setter) setter,
                                         decltype(PropertyTypeData::setterAndConfirm) setterAndConfirm);
    // The enum class of holder X and the entry of X::Item, whose setter also takes an identifier text.
    template <typename X>
    static void registerEnumTypeAddToMap(const pybind11::module_& module, const char* pythonName);

    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::getter) createGetter(GetterConverter<CoreT, PyT> converter);
    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::setter) createSetter(SetterConverter<CoreT, PyT> converter);
    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::setterAndConfirm) createSetterAndConfirm(SetterConverter<CoreT, PyT> converter);
    template <typename T>
    static decltype(PropertyTypeData::minMaxGetter) createMinAndMaxValidValuesGetter();

    // "Type: {}" with the entry's type name, then " | Info: {}" with the description when it has one.
    static std::string describe(core::PropertyId id, const Transaction& transaction);
    // The conversion of a Python object failed: "Invalid value type (expected type: {})" with the type
    // name of the property's entry, raised as std::runtime_error.
    [[noreturn]] static void raiseInvalidValueType(const std::string& typeName, const pybind11::cast_error& error);
    // The entry of the property's value type; "invalid map<K, T> key" without one. The second form
    // looks in a transaction of its own, which has ended when it returns.
    static const PropertyTypeData& entryOf(core::PropertyId id, const Transaction& transaction);
    static const PropertyTypeData& entryOf(core::PropertyId id, core::Properties& properties);

    static TypeMap m_typeMap;

    // Declaration order is destruction order in reverse: the plug-in objects go before the code of
    // their libraries is unloaded.
    boost::dll::shared_library m_ebusLibrary;
    boost::dll::shared_library m_vezLibrary;
    std::shared_ptr<core::connection::IEbusPlugin> m_ebusPlugin;
    std::shared_ptr<core::connection::IDevOradiz> m_vezPlugin;
    std::shared_ptr<VuvarezEvozTargetProperties> m_target;
    std::vector<std::string> m_propertyNames;
    std::map<std::string, core::PropertyId> m_propertyIds;
    // Links found lost so far, and whether the last one left the target detached: every connect,
    // disconnect, reset and update forgets it.
    std::uint64_t m_linksLost = 0;
    bool m_detachedAfterLoss = false;
    // Ended first, so no signal of the target reaches an instance that is being destroyed.
    boost::signals2::scoped_connection m_connectionLostSlot;
    boost::signals2::scoped_connection m_changedSlot;

    // ---- Streaming, capture and colourisation (core_manager_stream.cpp) ----
public:
    // Creates the stream of the active model's link on first use, selects the format on cores reached
    // through a VEZ or GigE plug-in, and opens the stream unless it runs already.
    void startStream(core::VideoFormat::Item videoFormat);
    // RuntimeError "Stream is not started!" without a stream.
    ImageData getImageDataFromStream();
    // A failed close keeps the stream, so a later start reuses it.
    void stopStream();
    Image captureImage();
    // ValueError for a count outside 1..255, before the device is touched.
    std::vector<Image> captureImages(int count);
    pybind11::bytes colorizeImageDataToArgb(const Palette& palette, const ImageData& imageData);
    pybind11::bytes colorizeImageDataToBgra(const Palette& palette, const ImageData& imageData);
    pybind11::bytes colorizeImageDataToArgbWithAlpha(const Palette& palette, const ImageData& imageData, int alpha);
    pybind11::bytes colorizeImageDataToBgraWithAlpha(const Palette& palette, const ImageData& imageData, int alpha);
    pybind11::bytes convertYuyvToBgra(const ImageData& imageData);
    pybind11::bytes convertYuyvToArgb(const ImageData& imageData);
    // Whether the active model can carry the format over that plug-in kind; no device access.
    bool isValidVideoFormat(core::VideoFormat::Item videoFormat, core::Plugin::Item firmwareType);

    // The Python methods captureImage .. isValidVideoFormat, in their place in the class definition.
    static void defineStreamMethods(pybind11::class_<CoreManager>& cls);
    // Where the streaming members find the active model: the view of the target's active model set
    // (streamModelOf); tests hand in a stand-in core instead.
    void setStreamModelSource(std::function<StreamModel()> source) { m_streamModelSource = std::move(source); }

private:
    using Packer = std::function<std::uint32_t(int, int, int, int)>;
    // The Python objects' data by reference: the interpreter lock is held all through the call, so no
    // other thread can change it, and the conversion copies what it keeps before it returns. A frame
    // copied first would cost the caller's thread more than its share of the conversion.
    static pybind11::bytes customColorizationWrapper(const Palette& palette, const ImageData& imageData,
                                                     Packer packer, int alpha);
    static pybind11::bytes customYuyvConversionWrapper(const ImageData& imageData, Packer packer);
    StreamModel activeStreamModel() const;
    void startStreamOnTarget(const StreamModel& model, core::VideoFormat::Item videoFormat);

    std::function<StreamModel()> m_streamModelSource;
    // A stream of a plug-in's link runs that library's code, so it must be released before the
    // plug-ins and their libraries: declared after them.
    std::shared_ptr<core::IStream> m_stream;
    // ---- end of streaming ----
};

} // namespace python
