#pragma once
// The kind of firmware a connected core runs (main firmware with a user or admin login, or the
// loader). The eight kinds are compile-time constants of the model classes (core/types/device_types.h),
// so they exist before any code runs whatever the link order; adapters decide by them whether a
// property is available, readable or writable.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace core {

class DeviceTypeDod640;
class DeviceTypeRed640A2;
class DeviceTypeZoz1280;

// A value holding only an ordinal: identity and order, nothing else. Only the three model classes
// make one, for their constants; nothing else can make a ninth.
class DeviceType {
public:
    static constexpr std::size_t COUNT = 8;

    // The eight kinds in model order (Dod640 USER, ADMIN, LOADER, Red640A2 USER, ADMIN, LOADER,
    // Zoz1280 USER, ADMIN), with the ordinals 0 to 7.
    static const std::vector<DeviceType>& getAll();

    constexpr std::uint64_t ordinal() const { return ordinal_; }

    friend constexpr auto operator<=>(const DeviceType&, const DeviceType&) = default;

private:
    friend class DeviceTypeDod640;
    friend class DeviceTypeRed640A2;
    friend class DeviceTypeZoz1280;

    constexpr explicit DeviceType(std::uint64_t ordinal) : ordinal_(ordinal) {}

    std::uint64_t ordinal_;
};

} // namespace core
