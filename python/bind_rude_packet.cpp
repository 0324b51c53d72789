/*
 * Wraps the core RUDE packet for Python. Each static factory forwards to the core factory of the
 * same name, and the core packet converts to the wrapper on return. The expected data size and the
 * payload raise exceptions instead of returning error results. Registration defines the
 * RUDE_STATUS enumeration and then the packet class.
 */
#include <stdexcept>

#include <pybind11/stl.h>

#include "python/registration.h"
#include "python/result_objects.h"
#include "python/rude_packet.h"

namespace python {

namespace py = pybind11;

using CorePacket = core::connection::RUDEPacket;

RUDEPacket RUDEPacket::createReadRequest(std::uint8_t packetId, std::uint32_t address, std::uint8_t count)
{
    // The returned core packet converts implicitly to a RUDEPacket; the other factories rely on
    // the same conversion.
    return CorePacket::createReadRequest(packetId, address, count);
}

RUDEPacket RUDEPacket::createWriteRequest(std::uint8_t packetId, std::uint32_t address, const Bytes& data)
{
    return CorePacket::createWriteRequest(packetId, address, data);
}

RUDEPacket RUDEPacket::createFlashBurstStartRequest(std::uint8_t packetId, std::uint32_t address, std::uint32_t size)
{
    return CorePacket::createFlashBurstStartRequest(packetId, address, size);
}

RUDEPacket RUDEPacket::createFlashBurstEndRequest(std::uint8_t packetId, std::uint32_t address)
{
    return CorePacket::createFlashBurstEndRequest(packetId, address);
}

RUDEPacket RUDEPacket::createOkResponse(std::uint8_t packetId, std::uint32_t address, const Bytes& data)
{
    return CorePacket::createOkResponse(packetId, address, data);
}

RUDEPacket RUDEPacket::createErrorResponse(std::uint8_t packetId, std::uint32_t address, Status status)
{
    return CorePacket::createErrorResponse(packetId, address, status);
}

std::uint8_t RUDEPacket::getExpectedDataSize() const
{
    // valueOrThrow turns a failed core result into an exception rather than returning a default
    // size.
    return valueOrThrow(packet_.getExpectedDataSize());
}

RUDEPacket::Bytes RUDEPacket::getPayloadData() const
{
    // Byte 7 is where a payload starts; a shorter packet has no place for one.
    if (packet_.getPacketData().size() < CorePacket::FRAME_OVERHEAD - 1) {
        // pybind11 translates std::length_error into a Python ValueError.
        throw std::length_error("packet too short for a payload");
    }
    // The payload is copied into a new Bytes vector, so the result does not refer to the packet's
    // storage.
    const auto payload = packet_.getPayloadData();
    return Bytes(payload.begin(), payload.end());
}

void RUDEPacket::registerWrapper(const py::module_& module)
{
    // Only the register-access statuses have items; the file statuses stay out of the enumeration.
    py::enum_<Status>(module, "RUDE_STATUS")
        .value("OK", Status::OK)
        .value("CAMERA_NOT_READY", Status::CAMERA_NOT_READY)
        .value("UNKNOWN_COMMAND", Status::UNKNOWN_COMMAND)
        .value("WRONG_CHECKSUM", Status::WRONG_CHECKSUM)
        .value("WRONG_ADDRESS", Status::WRONG_ADDRESS)
        .value("WRONG_ARGUMENT_COUNT", Status::WRONG_ARGUMENT_COUNT)
        .value("FLASH_BURST_ERROR", Status::FLASH_BURST_ERROR)
        .value("OPERATION_UNAVAILABLE", Status::OPERATION_UNAVAILABLE)
        .value("INCORRECT_VALUE", Status::INCORRECT_VALUE)
        .value("BUS_ERROR", Status::BUS_ERROR)
        .export_values();
    // export_values above also places every status name directly on the module. The factories are
    // bound without py::arg, so Python passes their arguments positionally.
    py::class_<RUDEPacket>(module, "RUDEPacket")
        .def(py::init<const Bytes&>())
        .def_static("createReadRequest", &RUDEPacket::createReadRequest)
        .def_static("createWriteRequest", &RUDEPacket::createWriteRequest)
        .def_static("createFlashBurstStartRequest", &RUDEPacket::createFlashBurstStartRequest)
        .def_static("createFlashBurstEndRequest", &RUDEPacket::createFlashBurstEndRequest)
        .def_static("createOkResponse", &RUDEPacket::createOkResponse)
        .def_static("createErrorResponse", &RUDEPacket::createErrorResponse)
        .def("validate", &RUDEPacket::validate)
        .def("validateAsResponse", &RUDEPacket::validateAsResponse)
        .def("validateAsOkResponse", &RUDEPacket::validateAsOkResponse)
        .def("validateAsRequest", &RUDEPacket::validateAsRequest)
        .def("getExpectedDataSize", &RUDEPacket::getExpectedDataSize)
        .def("getPacketId", &RUDEPacket::getPacketId)
        .def("getPayloadData", [](const RUDEPacket& self) { return converted(self.getPayloadData()); })
        .def("getPacketData", [](const RUDEPacket& self) { return converted(self.getPacketData()); })
        .def("__str__", &RUDEPacket::toString);
}

} // namespace python
