#pragma once
// The checks every enumeration table must pass whatever its rows: the row count, identifiers that
// stay distinct after the reduction text input goes through, every identifier finding its own item,
// and every register value mapping back to its own item.

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/types/enum_holder.h"
#include "core/base/string_helpers.h"

namespace testing_support {

template <typename Holder>
void expectEnumTable(std::size_t rows)
{
    const auto& table = Holder::nameTable;
    SCOPED_TRACE(std::string(table.begin()->second.identifier));
    EXPECT_EQ(table.size(), rows);
    std::set<std::string> identifiers;
    for (const auto& [item, entry] : table) {
        EXPECT_TRUE(identifiers.insert(core::toPrintableUpper(std::string(entry.identifier))).second)
            << entry.identifier;
        EXPECT_EQ(core::itemFromIdentifier(table, entry.identifier), item);
        if constexpr (core::DeviceTable<decltype(table)>) {
            EXPECT_EQ(core::itemFromDeviceWord(table, entry.deviceValue).value(), item);
            EXPECT_EQ(core::deviceValueOf(table, item).value(), entry.deviceValue);
        }
    }
}

} // namespace testing_support
