#pragma once
// The bit tests that the status words of both 640-class cores share. Each model's status word class
// derives from this and adds the decoding of its own device-type constants.

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/device_type.h"

namespace core {

class StatusWord640 {
public:
    constexpr explicit StatusWord640(std::uint32_t word = 0) : word_(word) {}

    constexpr std::uint32_t getWord() const { return word_; }

    // A non-uniformity correction is running.
    constexpr bool isNucActive() const { return bit(0); }
    // The core is not ready: refreshes are abandoned and identification refuses the device.
    constexpr bool isNotReady() const { return bit(1); }
    constexpr bool isTriggerActive() const { return bit(2); }
    // A trigger is still being carried out; trigger waits poll this until it clears.
    constexpr bool isTriggerRunning() const { return bit(11); }
    // Change flags: the properties behind them are read again at the next refresh.
    constexpr bool isShutterCounterChanged() const { return bit(27); }
    constexpr bool isBolometerSetupChanged() const { return bit(28); }
    constexpr bool isLensChanged() const { return bit(30); }
    constexpr bool isPresetChanged() const { return bit(31); }

    // The text a STATUS value prints as: "isReady: Y", or "isReady: N" while the core is not ready.
    std::string readyDetail() const;

protected:
    // Bits 3 and 4 select the model's constant: 1 USER, 2 ADMIN, 3 LOADER; 0 means no device type.
    template <typename ModelDeviceTypes>
    std::optional<DeviceType> deviceTypeOf() const
    {
        switch ((word_ >> 3) & 3u) {
        case 1:
            return ModelDeviceTypes::USER;
        case 2:
            return ModelDeviceTypes::ADMIN;
        case 3:
            return ModelDeviceTypes::LOADER;
        default:
            return std::nullopt;
        }
    }

private:
    constexpr bool bit(unsigned index) const { return ((word_ >> index) & 1u) != 0; }

    std::uint32_t word_;
};

} // namespace core
