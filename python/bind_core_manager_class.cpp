// The Python class "CoreManager": its constructor and methods in their fixed order, overloads of one
// name in the order pybind11 tries them, each method with its docstring.

#include <initializer_list>
#include <string>

#include <pybind11/stl.h>

#include "python/core_manager.h"
#include "python/core_text.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

namespace {

// One layout for every method: the summary, then the parameter names under "Parameters" ("None"
// without any).
std::string docstring(const char* summary, std::initializer_list<const char*> parameters = {})
{
    // For example docstring("Connect to a UART device using a port.", {"port"}) yields the
    // summary, a blank line, "Parameters", a dashed line and "port", each on a line of its own.
    std::string text = std::string(summary) + "\n\nParameters\n----------";
    // With no parameters the list is the single word "None".
    if (parameters.size() == 0) {
        return text + "\nNone";
    }
    for (const char* parameter : parameters) {
        text += std::string("\n") + parameter;
    }
    return text;
}

} // namespace

void CoreManager::defineClass(const py::module_& module)
{
    py::class_<CoreManager> cls(module, "CoreManager");
    // Python creates a CoreManager with no arguments.
    cls.def(py::init<>());

    // Built once and kept in a local, since both port-and-baudrate overloads of connectUart share
    // this text. The string lives until the function ends, past both defs that use its c_str().
    const std::string connectWithBaudrate = docstring("Connect to a UART device using a port and baudrate.",
                                                      {"port", "baudrate"});
    // Each temporary docstring lives until the end of its full expression, which includes the def
    // call that receives its c_str().
    cls.def("connectUartAuto", &CoreManager::connectUartAuto,
            docstring("Automatically connect to the first available UART port.").c_str());
    // The three connectUart definitions form one overloaded Python method, and pybind11 tries them
    // in this order. A call with only a port goes to connectUartPort, and a two-argument call is
    // tried against connectUart before connectUartString.
    cls.def("connectUart", &CoreManager::connectUartPort,
            docstring("Connect to a UART device using a port.", {"port"}).c_str(), py::arg("port"));
    cls.def("connectUart", &CoreManager::connectUart, connectWithBaudrate.c_str(), py::arg("port"),
            py::arg("baudrate"));
    cls.def("connectUart", &CoreManager::connectUartString, connectWithBaudrate.c_str(), py::arg("port"),
            py::arg("baudrate"));
    // A lambda, so the devices returned by findEbusDevices go through converted before they reach
    // Python. The Python name says Gige where the C++ method says Ebus.
    cls.def("findGigeDevices", [](CoreManager& self) { return converted(self.findEbusDevices()); },
            docstring("Find all GigE Vision devices on the network.").c_str());
    cls.def("connectGigeWithID", &CoreManager::connectEbusWithID,
            docstring("Connect to a GigE Vision device by ID.", {"connectionID"}).c_str(), py::arg("connectionID"));
    cls.def("connectGigeWithDevice", &CoreManager::connectEbusWithDevice,
            docstring("Connect to a GigE Vision device by object.", {"gigeDevice"}).c_str(), py::arg("gigeDevice"));
    // disconnect, resetCore and resetToFactoryDefault take no arguments, so their docstrings list
    // None under Parameters.
    cls.def("disconnect", &CoreManager::disconnect, docstring("Disconnect from the current device.").c_str());
    cls.def("resetCore", &CoreManager::resetCore, docstring("Perform a soft reset of the core system.").c_str());
    cls.def("resetToFactoryDefault", &CoreManager::resetToFactoryDefault,
            docstring("Reset the device to factory settings.").c_str());
    cls.def("savePersistanceGroup", &CoreManager::savePersistanceGroup,
            docstring("Save a persistence group on the connected device.", {"group"}).c_str(), py::arg("group"));
    // The port name passes through textFromCore before it is returned.
    cls.def("getPortName", [](CoreManager& self) { return textFromCore(self.getPortName()); },
            docstring("Returns the portname of the currently connected UART port or an empty string.").c_str());

    // Each text serves two overloads, the typed one and the string one, so it is built once here.
    const std::string activateCommon = docstring("Activate a predefined common trigger.", {"trigger"});
    const std::string supportsCommon =
        docstring("Check whether the active target supports a predefined common trigger.", {"trigger"});
    const std::string activateReset = docstring("Reset and reconnect after activating a trigger.", {"trigger"});
    const std::string supportsReset =
        docstring("Check whether the active target supports a predefined reset trigger.", {"trigger"});
    // The CommonTrigger overload is defined first, so an argument is tried against the enum before
    // activateCommonTriggerString. The supports and reset pairs below follow the same order.
    cls.def("activateCommonTrigger", &CoreManager::activateCommonTrigger, activateCommon.c_str(), py::arg("trigger"));
    cls.def("activateCommonTrigger", &CoreManager::activateCommonTriggerString, activateCommon.c_str(),
            py::arg("trigger"));
    cls.def("supportsCommonTrigger", &CoreManager::supportsCommonTrigger, supportsCommon.c_str(), py::arg("trigger"));
    cls.def("supportsCommonTrigger", &CoreManager::supportsCommonTriggerString, supportsCommon.c_str(),
            py::arg("trigger"));
    cls.def("activateResetTriggerAndReconnect", &CoreManager::activateResetTriggerAndReconnect, activateReset.c_str(),
            py::arg("trigger"));
    cls.def("activateResetTriggerAndReconnect", &CoreManager::activateResetTriggerAndReconnectString,
            activateReset.c_str(), py::arg("trigger"));
    cls.def("supportsResetTrigger", &CoreManager::supportsResetTrigger, supportsReset.c_str(), py::arg("trigger"));
    cls.def("supportsResetTrigger", &CoreManager::supportsResetTriggerString, supportsReset.c_str(),
            py::arg("trigger"));
    cls.def("runNucOffsetUpdate", &CoreManager::runNucOffsetUpdate, docstring("Run a NUC offset calibration.").c_str());

    // Capture, streaming and colourisation are defined in a file of their own.
    defineStreamMethods(cls);

    // These status queries are defined after the methods that defineStreamMethods adds, which
    // keeps the class's fixed method order.
    cls.def("isNucActive", &CoreManager::isNucActive,
            docstring("Returns if NUC is currently being performed.").c_str());
    cls.def("isCameraNotReady", &CoreManager::isCameraNotReady,
            docstring("Returns if camera is not ready to perform an operation.").c_str());
    cls.def("isCameraInMain", &CoreManager::isCameraInMain,
            docstring("Returns whether the camera is in main.").c_str());
    cls.def("isCameraInLoader", &CoreManager::isCameraInLoader,
            docstring("Returns whether the camera is in loader.").c_str());
    cls.def("isAnyTriggerActive", &CoreManager::isAnyTriggerActive,
            docstring("Returns if camera is currently performing a trigger.").c_str());

    // Like findGigeDevices, the list of IDs goes through converted before it is returned.
    cls.def("getPropertyIds", [](const CoreManager& self) { return converted(self.getPropertyIds()); },
            docstring("Retrieve a list of available property IDs.").c_str());
    // Every property method takes one argument named property, so Python callers may pass it by
    // keyword.
    cls.def("hasProperty", &CoreManager::hasProperty,
            docstring("Check if a given property is readable or writable.", {"property"}).c_str(), py::arg("property"));
    cls.def("getPropertyDescription", &CoreManager::getPropertyDescription,
            docstring("Get a description of the specified property.", {"property"}).c_str(), py::arg("property"));
    cls.def("getMinAndMaxValidValues", &CoreManager::getMinAndMaxValidValues,
            docstring("Get the minimum and maximum valid values of an arithmetic property.", {"property"}).c_str(),
            py::arg("property"));
    cls.def("getPropertyMinimumSupportedVersion", &CoreManager::getPropertyMinimumSupportedVersion,
            docstring("Get the minimum main firmware version supporting a property.", {"property"}).c_str(),
            py::arg("property"));
    cls.def("isPropertyReadable", &CoreManager::isPropertyReadable,
            docstring("Check if the property is readable.", {"property"}).c_str(), py::arg("property"));
    cls.def("isPropertyWritable", &CoreManager::isPropertyWritable,
            docstring("Check if the property is writable.", {"property"}).c_str(), py::arg("property"));
    // getPropertyValue and setPropertyValue are bound directly, so pybind11 converts the property
    // value to and from Python by the types of those methods.
    cls.def("getPropertyValue", &CoreManager::getPropertyValue,
            docstring("Get the value of a given property.", {"property"}).c_str(), py::arg("property"));
    cls.def("setPropertyValue", &CoreManager::setPropertyValue,
            docstring("Set the value of a given property.", {"property", "value"}).c_str(), py::arg("property"),
            py::arg("value"));
    // Its summary, unlike that of setPropertyValue, says the write is confirmed. Both take the
    // same two keyword-capable arguments, property and value.
    cls.def("setPropertyValueAndConfirm", &CoreManager::setPropertyValueAndConfirm,
            docstring("Set the value of a given property and confirm the write.", {"property", "value"}).c_str(),
            py::arg("property"), py::arg("value"));
    // The firmware file is named by the single argument firmwarePath.
    cls.def("updateFirmware", &CoreManager::updateFirmware,
            docstring("Update the device firmware using a given file path.", {"firmwarePath"}).c_str(),
            py::arg("firmwarePath"));
}

} // namespace python
