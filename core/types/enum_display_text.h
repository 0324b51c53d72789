#pragma once
// The display text of an item that may lie outside its table: a raw number a caller built, or a
// field read from a device that a table does not list. Texts and messages about such values must
// still be made, so the item's number stands in for the missing text.

#include <string>

#include "core/base/format.h"
#include "core/types/enum_holder.h"

namespace core {

template <NameTable Table>
std::string displayTextOrNumber(const Table& table, TableItem<Table> item)
{
    const auto row = table.find(item);
    // Widened so a one-byte item prints as its number, not as a character.
    return row == table.end() ? format("{}", static_cast<long long>(item)) : std::string(row->second.displayText);
}

} // namespace core
