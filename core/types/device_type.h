#pragma once
// The kind of firmware a connected core runs (main firmware with a user or admin login, or the
// loader). Each model defines its kinds once, as constants made at load (core/types/device_types.h);
// adapters decide by them whether a property is available, readable or writable.

#include <compare>
#include <cstdint>
#include <vector>

namespace core {

// A value holding only an ordinal: identity and order, nothing else. Copies compare equal to their
// original and register nothing; a new kind exists only through create().
class DeviceType {
public:
    // Registers a new kind: its ordinal is the number of kinds registered before it, and it is
    // appended to getAll(). Only the model constants call this, during static initialisation.
    static DeviceType create();

    // Every registered kind, in registration order. Written only while the library loads.
    static const std::vector<DeviceType>& getAll();

    std::uint64_t ordinal() const { return ordinal_; }

    friend auto operator<=>(const DeviceType&, const DeviceType&) = default;

private:
    explicit DeviceType(std::uint64_t ordinal) : ordinal_(ordinal) {}

    std::uint64_t ordinal_;
};

} // namespace core
