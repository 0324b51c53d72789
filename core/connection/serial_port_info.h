#pragma once
// The serial ports of the machine as the connect operations see them: one plain record per port, the
// list ordered so that the USB serial bridges the cores ship with come first, and the look-up of one
// port by name. The enumeration itself is Qt Serial Port's; every call enumerates anew.

#include <cstdint>
#include <string>
#include <vector>

class QSerialPortInfo;

namespace core::connection {

// One serial port. The data link opens the port by its system location; the USB identifiers and
// serial number (0 and empty when the port has no USB device behind it) find the core's USB device.
struct SerialPortInfo {
    SerialPortInfo() = default;
    SerialPortInfo(std::string systemLocation, std::string portName, std::string serialNumber,
                   std::uint16_t vendorIdentifier, std::uint16_t productIdentifier);
    explicit SerialPortInfo(QSerialPortInfo info);

    std::string systemLocation;
    std::string portName;
    std::string serialNumber;
    std::uint16_t vendorIdentifier = 0;
    std::uint16_t productIdentifier = 0;

    friend bool operator==(const SerialPortInfo&, const SerialPortInfo&) = default;
};

// A USB serial bridge of the kind the cores are delivered with.
bool isKnownBridge(const SerialPortInfo& port);

// Known bridges first; within each group by port name, descending, compared byte by byte as unsigned
// characters (so "COM9" > "COM3" > "COM10").
void sortSerialPorts(std::vector<SerialPortInfo>& ports);

// Every port Qt Serial Port reports, sorted as above.
std::vector<SerialPortInfo> listSerialPorts();

// The port of that name among `ports`. A name that is an absolute path finds the port at that system
// location, or, when no listed port lies there but the path is a character device (a pseudo-terminal,
// which the port list leaves out), a record naming just that path. Any other unknown name gives the
// empty record.
SerialPortInfo findSerialPort(const std::string& name, const std::vector<SerialPortInfo>& ports);

// findSerialPort over the ports Qt Serial Port reports now.
SerialPortInfo getSerialPortInfo(const std::string& name);

} // namespace core::connection
