#pragma once
// The 32-bit status word of the Dod640 (register 0xC..0xF), the value of its STATUS property.

#include <optional>

#include "core/types/device_type.h"
#include "core/types/status_word_640.h"

namespace core {

class StatusDod640 : public StatusWord640 {
public:
    using StatusWord640::StatusWord640;

    // Bits 3 and 4: 1 USER, 2 ADMIN, 3 LOADER of core::DeviceTypeDod640; 0 gives no device type.
    std::optional<DeviceType> getDeviceType() const;

    friend bool operator==(const StatusDod640& a, const StatusDod640& b) { return a.getWord() == b.getWord(); }
};

} // namespace core
