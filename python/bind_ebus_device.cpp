/*
 * Exposes a core connection device record to Python under the class name "gigeDevice". The address
 * getters turn an absent value into empty text. Pickling writes the device type as a plain integer
 * followed by the other seven record fields, and deviceFromState reads them back in the same order
 * into a new record.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "python/core_text.h"
#include "python/ebus_device.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

namespace {

using Record = core::connection::EbusDevice;

// Python shows an absent address as the empty text (the pickled state keeps it as None).
py::str orEmpty(const std::optional<std::string>& text)
{
    // value_or("") maps an absent address to "", so in Python an absent address and a present
    // empty one look the same.
    return textFromCore(text.value_or(""));
}

EbusDevice deviceFromState(const py::tuple& state)
{
    // Exactly eight items, in the order the pickling lambda writes them: type, mac, gateway,
    // subnet, ip, serial number, connection ID, available.
    checkStateSize(state, {8});
    Record record;
    // Any integer is accepted and cast to the enum; for a value outside the three listed items,
    // getType later returns "".
    record.type = static_cast<Record::Type>(state[0].cast<std::uint32_t>());
    // Reading as an optional string lets a pickled None restore an absent address.
    record.mac = state[1].cast<std::optional<std::string>>();
    record.gateway = state[2].cast<std::optional<std::string>>();
    record.subnet = state[3].cast<std::optional<std::string>>();
    record.ip = state[4].cast<std::optional<std::string>>();
    record.serialNumber = state[5].cast<std::string>();
    record.connectionID = state[6].cast<std::string>();
    record.available = state[7].cast<bool>();
    return EbusDevice(record);
}

} // namespace

std::string EbusDevice::getType() const
{
    // Maps the three known items to names; any other value of the type falls through to the empty
    // string.
    switch (device_.type) {
    case Record::UNKNOWN:
        return "Unknown";
    case Record::USB:
        return "USB";
    case Record::NETWORK:
        return "Network";
    }
    return "";
}

void EbusDevice::registerWrapper(const py::module_& module)
{
    registerTypeOnce<EbusDevice>("gigeDevice", [&module] {
        py::class_<EbusDevice>(module, "gigeDevice")
            .def("getType", &EbusDevice::getType)
            .def("getMac", [](const EbusDevice& self) { return orEmpty(self.getMac()); })
            .def("getGateway", [](const EbusDevice& self) { return orEmpty(self.getGateway()); })
            .def("getSubnet", [](const EbusDevice& self) { return orEmpty(self.getSubnet()); })
            .def("getIp", [](const EbusDevice& self) { return orEmpty(self.getIp()); })
            .def("getName", [](const EbusDevice& self) { return textFromCore(self.getSerialNumber()); })
            .def("getSerialNumber", [](const EbusDevice& self) { return textFromCore(self.getSerialNumber()); })
            .def("getConnectionID", [](const EbusDevice& self) { return textFromCore(self.getConnectionID()); })
            .def("__repr__",
                 [](const EbusDevice& self) {
                     // A serial number of 1234 gives "<GigeDevice Name - 1234>".
                     return textFromCore(core::format("<GigeDevice Name - {}>", self.getSerialNumber()));
                 })
            .def("__str__",
                 [](const EbusDevice& self) { return textFromCore("GigeDevice Name - " + self.getSerialNumber()); })
            .def(py::pickle(
                [](const EbusDevice& self) {
                    const Record& record = self.getEbusDevice();
                    // The type is widened to a 32-bit integer so the state holds a plain number
                    // that deviceFromState can cast back.
                    return resultTuple(static_cast<std::uint32_t>(record.type), textFromCore(record.mac),
                                       textFromCore(record.gateway), textFromCore(record.subnet),
                                       textFromCore(record.ip), textFromCore(record.serialNumber),
                                       textFromCore(record.connectionID), record.available);
                },
                &deviceFromState));
    });
}

} // namespace python
