#pragma once
// A range of device addresses for Python: first and last address, both included, and the size. A
// plain value around core::connection::AddressRange. The public module does not register it; a host
// that wants it calls registerWrapper.

#include <cstdint>

#include "core/types/address_range.h"
#include "python/instance_guard.h"

namespace python {

class AddressRange {
public:
    explicit AddressRange(core::connection::AddressRange range) : range_(range) {}

    std::uint32_t getFirstAddress() const { return range_.firstAddress; }
    std::uint32_t getLastAddress() const { return range_.lastAddress; }
    // Modulo 2^32: the range of every address has the size 0.
    std::uint32_t getSize() const { return range_.lastAddress - range_.firstAddress + 1u; }

    // The class "addressRange", once per name.
    static void registerWrapper(const pybind11::module_& module);

private:
    core::connection::AddressRange range_;
};

} // namespace python
