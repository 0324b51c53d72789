#pragma once
// A 640-class register as the core's register list documents it, written independently of the table a
// property set is built from, and the check of a set's adapters against such a list.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/properties/properties.h"
#include "sim/core_640.h"

namespace testing_support {

// Access as read d/m "/" write d/m (device flags 1 main firmware, 2 loader; mode flags 1 admin, 2 any
// other state), and the limits of a number register.
struct DocumentedRegister640 {
    core::PropertyId id;
    std::uint32_t first;
    std::uint32_t last;
    const char* access;
    std::optional<std::pair<std::int64_t, std::int64_t>> limits = std::nullopt;
};

// Whether an access code like "13" grants a firmware.
inline bool grantsAccessCode640(char device, char mode, sim::Firmware640 firmware)
{
    const auto d = static_cast<std::uint32_t>(device - '0');
    const auto m = static_cast<std::uint32_t>(mode - '0');
    const bool main = firmware != sim::Firmware640::LOADER;
    return (d & (main ? 1u : 2u)) != 0 && (m & (firmware == sim::Firmware640::ADMIN ? 1u : 2u)) != 0;
}

// Each documented register's adapter sits at its register and, unless a constraint narrows its
// availability, is readable and writable as its access says for the firmware the transaction's core
// runs. Returns the registers that have no adapter.
inline std::set<core::PropertyId> expectDocumentedRegisters640(
    const core::Properties::PropertiesTransaction& transaction, std::span<const DocumentedRegister640> registers,
    const std::set<core::PropertyId>& constrained, sim::Firmware640 firmware)
{
    std::set<core::PropertyId> missing;
    for (const DocumentedRegister640& row : registers) {
        SCOPED_TRACE(std::string(row.id.getName()) + " firmware " + std::to_string(static_cast<int>(firmware)));
        core::PropertyAdapterBase* adapter = transaction.getAdapter(row.id);
        if (adapter == nullptr) {
            missing.insert(row.id);
            continue;
        }
        EXPECT_EQ(adapter->getAddressRanges(), core::AddressRanges(core::AddressRange{row.first, row.last}));
        if (constrained.contains(row.id)) {
            continue;
        }
        const std::string code = row.access;
        EXPECT_EQ(transaction.isPropertyReadable(row.id), grantsAccessCode640(code[0], code[1], firmware));
        EXPECT_EQ(transaction.isPropertyWritable(row.id), grantsAccessCode640(code[3], code[4], firmware));
    }
    return missing;
}

} // namespace testing_support
