#pragma once
// The 32-bit status word of the Red640A2 (register 0xC..0xF), the value of its STATUS property.

#include <optional>

#include "core/types/device_type.h"
#include "core/types/status_word_640.h"

namespace core {

class StatusRed640A2 : public StatusWord640 {
public:
    using StatusWord640::StatusWord640;

    // Bits 3 and 4: 1 USER, 2 ADMIN, 3 LOADER of core::DeviceTypeRed640A2; 0 gives no device type.
    std::optional<DeviceType> getDeviceType() const;

    friend bool operator==(const StatusRed640A2& a, const StatusRed640A2& b) { return a.getWord() == b.getWord(); }
};

} // namespace core
