/*
 * Turns Qt Serial Port's enumeration into plain records, recognises the known USB serial bridges
 * by their vendor and product identifiers, orders lists with those bridges first, and resolves one
 * port by name, by absolute system location, or as a bare character device. listSerialPorts and
 * getSerialPortInfo each enumerate anew through availablePorts, and only the listing is sorted.
 */
#include "core/connection/serial_port_info.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include <QSerialPortInfo>

namespace core::connection {

namespace {

// Vendor and product are checked independently, so any of these vendors paired with any of these
// products counts as a bridge, six pairs in all.
constexpr std::array<std::uint16_t, 2> bridgeVendors = {0x04B4, 0x0403};
constexpr std::array<std::uint16_t, 3> bridgeProducts = {0x00F8, 0x00F9, 0x6015};

template <std::size_t N>
bool isOneOf(std::uint16_t value, const std::array<std::uint16_t, N>& values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::vector<SerialPortInfo> availablePorts()
{
    std::vector<SerialPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.emplace_back(info);
    }
    return ports;
}

} // namespace

SerialPortInfo::SerialPortInfo(std::string location, std::string name, std::string serial, std::uint16_t vendor,
                               std::uint16_t product)
    : systemLocation(std::move(location)), portName(std::move(name)), serialNumber(std::move(serial)),
      vendorIdentifier(vendor), productIdentifier(product)
{
}

SerialPortInfo::SerialPortInfo(QSerialPortInfo info)
    : systemLocation(info.systemLocation().toStdString()), portName(info.portName().toStdString()),
      serialNumber(info.serialNumber().toStdString()), vendorIdentifier(info.vendorIdentifier()),
      productIdentifier(info.productIdentifier())
{
}

// A port without a USB device has vendor and product 0, which are in neither list, so it is never
// a bridge.
bool isKnownBridge(const SerialPortInfo& port)
{
    return isOneOf(port.vendorIdentifier, bridgeVendors) && isOneOf(port.productIdentifier, bridgeProducts);
}

void sortSerialPorts(std::vector<SerialPortInfo>& ports)
{
    // std::string compares through char_traits<char>, which orders bytes as unsigned characters.
    std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
        const bool aBridge = isKnownBridge(a);
        const bool bBridge = isKnownBridge(b);
        // A bridge sorts before a non-bridge whatever the names. For example, bridge "COM3" and
        // plain "COM9" give COM3, COM9, while two plain ports "COM3" and "COM9" give COM9, COM3.
        if (aBridge != bBridge) {
            return aBridge;
        }
        // std::sort is not stable, so two ports with equal names may come out in either order.
        return a.portName > b.portName;
    });
}

std::vector<SerialPortInfo> listSerialPorts()
{
    std::vector<SerialPortInfo> ports = availablePorts();
    sortSerialPorts(ports);
    return ports;
}

SerialPortInfo findSerialPort(const std::string& name, const std::vector<SerialPortInfo>& ports)
{
    const auto byName =
        std::find_if(ports.begin(), ports.end(), [&](const SerialPortInfo& p) { return p.portName == name; });
    if (byName != ports.end()) {
        return *byName;
    }
    // A relative name that matched no port name stops here with the empty record: empty strings
    // and identifiers 0.
    const std::filesystem::path path(name);
    if (!path.is_absolute()) {
        return {};
    }
    const auto byLocation =
        std::find_if(ports.begin(), ports.end(), [&](const SerialPortInfo& p) { return p.systemLocation == name; });
    if (byLocation != ports.end()) {
        return *byLocation;
    }
    // The error_code overload reports false instead of throwing for a path that is missing or
    // cannot be inspected, so such a path falls through to the empty record.
    std::error_code error;
    if (std::filesystem::is_character_file(path, error)) {
        return SerialPortInfo(name, name, "", 0, 0);
    }
    return {};
}

SerialPortInfo getSerialPortInfo(const std::string& name)
{
    // The look-up needs no order, since the first match is returned, so the list is left unsorted.
    return findSerialPort(name, availablePorts());
}

} // namespace core::connection
