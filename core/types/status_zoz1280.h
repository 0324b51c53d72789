#pragma once
// The 32-bit status word of the Zoz1280 (register 0x8..0xB), the value of its STATUS property. Its
// bits differ from those of the 640-class cores.

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/device_type.h"

namespace core {

class StatusZoz1280 {
public:
    constexpr explicit StatusZoz1280(std::uint32_t word = 0) : word_(word) {}

    constexpr std::uint32_t getWord() const { return word_; }

    // Either not-ready flag (bit 0 or bit 1) is set; identification refuses such a core.
    constexpr bool isNotReady() const { return bit(0) || bit(1); }
    // A trigger is still being carried out; trigger waits poll this until it clears.
    constexpr bool isTriggerRunning() const { return bit(2); }
    constexpr bool isNucActive() const { return bit(4); }
    constexpr bool isInUpdateMode() const { return bit(5); }
    // Change flags: the properties behind them are read again at the next refresh.
    constexpr bool isShutterCounterChanged() const { return bit(27); }
    constexpr bool isBolometerSetupChanged() const { return bit(28); }

    // "isReady: Y", or "isReady: N" while bit 0 is set.
    std::string readyDetail() const;

    // Bit 31 set: core::DeviceTypeZoz1280::ADMIN, clear: USER. Never empty: this core reports no
    // loader and no unknown state.
    std::optional<DeviceType> getDeviceType() const;

    friend bool operator==(const StatusZoz1280&, const StatusZoz1280&) = default;

private:
    constexpr bool bit(unsigned index) const { return ((word_ >> index) & 1u) != 0; }

    std::uint32_t word_;
};

} // namespace core
