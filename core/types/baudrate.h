#pragma once
// Serial bit rates. The items of core::Baudrate are what properties store and what the baud-rate
// registers of the 640-class cores hold; the bit rate is what the serial port is opened with.

#include <array>
#include <cstdint>

namespace core {

// The ten rates a core's UART can run at. No name table of its own: core::BaudrateCommon and the
// per-model baud-rate holders name the items a model offers.
class Baudrate {
public:
    enum Item : std::int32_t {
        B_9600 = 0,
        B_19200 = 1,
        B_38400 = 2,
        B_57600 = 3,
        B_115200 = 4,
        B_230400 = 5,
        B_460800 = 6,
        B_921600 = 7,
        B_2000000 = 8,
        B_3000000 = 9,
    };
};

// Bits per second of an item; 0 for any value outside 0..9.
std::int32_t baudrateToBitRate(Baudrate::Item item);

// Every baud-rate item in ascending order: the data link walks it to turn a port's bit rate back into
// an item.
inline constexpr std::array<Baudrate::Item, 10> allBaudrateItems = {
    Baudrate::B_9600,   Baudrate::B_19200,  Baudrate::B_38400,  Baudrate::B_57600,   Baudrate::B_115200,
    Baudrate::B_230400, Baudrate::B_460800, Baudrate::B_921600, Baudrate::B_2000000, Baudrate::B_3000000,
};

} // namespace core
