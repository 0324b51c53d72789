#pragma once
// The order in which a core is looked for on a serial line: the rates a model offers, fastest first,
// since a core is most often left at its fastest rate.

#include <algorithm>
#include <functional>
#include <vector>

#include "core/types/baudrate.h"

namespace core {

// The items of a baud-rate name table (a model's or the common one) from the largest to the smallest.
template <typename Table>
std::vector<Baudrate::Item> baudratesFastestFirst(const Table& table)
{
    std::vector<Baudrate::Item> items;
    for (const auto& row : table) {
        items.push_back(row.first);
    }
    std::ranges::sort(items, std::greater<>());
    return items;
}

} // namespace core
