#pragma once
// The one mechanism behind every enumeration holder. A holder is a class `core::<Name>` with a nested
// enumeration `Item` and a constant `nameTable`: the rows of the enumeration in ascending item order,
// each giving the item's display text (what a value prints as), its identifier (what Python shows and
// what text input is matched against) and, for settings stored in a device register, the register
// value. The tables are compile-time data; the functions below are the only ways to read them.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/base/format.h"
#include "core/base/result.h"
#include "core/base/standard_errors.h"
#include "core/base/string_helpers.h"

namespace core {

// Row of a table whose items have no register value.
struct EnumNameEntry {
    std::string_view displayText;
    std::string_view identifier;

    friend constexpr bool operator==(const EnumNameEntry&, const EnumNameEntry&) = default;
};

// Row of a table whose items stand for a register value.
struct EnumDeviceEntry {
    std::string_view displayText;
    std::string_view identifier;
    std::uint32_t deviceValue;

    friend constexpr bool operator==(const EnumDeviceEntry&, const EnumDeviceEntry&) = default;
};

// A constant ordered map from item to entry, held as a sorted array. It reads like std::map
// (iteration in key order yielding pairs, find, contains, at), so a table can be copied into a map
// with `std::map(table.begin(), table.end())`.
template <typename Key, typename Entry, std::size_t N>
class EnumTable {
public:
    using key_type = Key;
    using mapped_type = Entry;
    using value_type = std::pair<Key, Entry>;
    using const_iterator = const value_type*;

    // Rows must be given in strictly ascending key order; a table that breaks this does not compile.
    consteval explicit EnumTable(const std::array<value_type, N>& rows) : rows_(rows)
    {
        for (std::size_t i = 1; i < N; ++i) {
            if (!(rows_[i - 1].first < rows_[i].first)) {
                throw std::logic_error("table rows out of order or duplicated");
            }
        }
    }

    constexpr const_iterator begin() const { return rows_.data(); }
    constexpr const_iterator end() const { return rows_.data() + N; }
    constexpr std::size_t size() const { return N; }

    constexpr const_iterator find(Key key) const
    {
        for (const_iterator row = begin(); row != end(); ++row) {
            if (row->first == key) {
                return row;
            }
        }
        return end();
    }
    constexpr bool contains(Key key) const { return find(key) != end(); }

    // The entry of a key that must be present: std::out_of_range ("invalid map<K, T> key") otherwise.
    const Entry& at(Key key) const
    {
        const const_iterator row = find(key);
        if (row == end()) {
            throwInvalidMapKey();
        }
        return row->second;
    }

private:
    std::array<value_type, N> rows_;
};

// Builds a table from braced rows: enumTable<Item, EnumNameEntry>({{A, {"a", "A"}}, ...}).
template <typename Key, typename Entry, std::size_t N>
consteval EnumTable<Key, Entry, N> enumTable(const std::pair<Key, Entry> (&rows)[N])
{
    std::array<std::pair<Key, Entry>, N> copy{};
    for (std::size_t i = 0; i < N; ++i) {
        copy[i] = rows[i];
    }
    return EnumTable<Key, Entry, N>(copy);
}

// A row of a model holder: the item's display text and identifier taken from the shared table, with
// the model's own register value. An item the shared table lacks does not compile.
template <typename Key, typename Entry, std::size_t N>
consteval std::pair<Key, EnumDeviceEntry> modelRow(const EnumTable<Key, Entry, N>& shared, Key item,
                                                   std::uint32_t deviceValue)
{
    const auto row = shared.find(item);
    if (row == shared.end()) {
        throw std::logic_error("item missing from the shared table");
    }
    return {item, EnumDeviceEntry{row->second.displayText, row->second.identifier, deviceValue}};
}

// Anything iterable as (item, entry) pairs whose entries carry an identifier: a holder's nameTable,
// or a std::map built from one.
template <typename Table>
concept NameTable = requires(const Table& table) {
    { table.begin()->first };
    { std::string_view(table.begin()->second.identifier) };
};

template <typename Table>
concept DeviceTable = NameTable<Table> && requires(const Table& table) {
    { table.begin()->second.deviceValue } -> std::convertible_to<std::uint32_t>;
};

template <typename Table>
using TableItem = std::remove_cvref_t<decltype(std::declval<const Table&>().begin()->first)>;

// The item a text names. Non-printable characters are dropped from both sides and a..z upper-cased,
// so "external_one_shot_trigger\n" finds "EXTERNAL_ONE_SHOT_TRIGGER"; display texts are never matched.
// No match: std::runtime_error "Invalid enum value!".
template <NameTable Table>
TableItem<Table> itemFromIdentifier(const Table& table, std::string_view text)
{
    const std::string wanted = toPrintableUpper(std::string(text));
    for (const auto& [item, entry] : table) {
        if (toPrintableUpper(std::string(entry.identifier)) == wanted) {
            return item;
        }
    }
    throw std::runtime_error("Invalid enum value!");
}

// The first item, in item order, whose register value equals `value`; so of two items with one
// register value the lower wins.
template <DeviceTable Table>
std::optional<TableItem<Table>> findItemByDeviceValue(const Table& table, std::uint32_t value)
{
    for (const auto& [item, entry] : table) {
        if (entry.deviceValue == value) {
            return item;
        }
    }
    return std::nullopt;
}

// The item whose register value equals word AND mask (the mask is not shifted, so register values
// sit in their bit positions). No match: "Value out of range!" with the whole word as detail.
template <DeviceTable Table>
ValueResult<TableItem<Table>> itemFromDeviceWord(const Table& table, std::uint32_t word,
                                                 std::uint32_t mask = 0xFFFFFFFFu)
{
    if (const auto item = findItemByDeviceValue(table, word & mask)) {
        return *item;
    }
    return ValueResult<TableItem<Table>>::createError("Value out of range!", format("value: {}", word));
}

// The register value of an item; an item outside the table gives `message` (by default "Value out of
// range!") with "value: {}" filled with the item number, so nothing is written for it.
template <DeviceTable Table>
ValueResult<std::uint32_t> deviceValueOf(const Table& table, TableItem<Table> item,
                                         const char* message = "Value out of range!")
{
    const auto row = table.find(item);
    if (row == table.end()) {
        // Widened so a one-byte item prints as its number, not as a character.
        return ValueResult<std::uint32_t>::createError(message, format("value: {}", static_cast<long long>(item)));
    }
    return row->second.deviceValue;
}

// Display text and identifier of an item that must be in the table (std::out_of_range otherwise).
template <NameTable Table>
std::string displayTextOf(const Table& table, TableItem<Table> item)
{
    return std::string(table.at(item).displayText);
}

template <NameTable Table>
std::string identifierOf(const Table& table, TableItem<Table> item)
{
    return std::string(table.at(item).identifier);
}

// Every item of the table with its display text: the allowed items of an enumerated property value.
template <NameTable Table>
std::map<TableItem<Table>, std::string> displayNames(const Table& table)
{
    std::map<TableItem<Table>, std::string> names;
    for (const auto& [item, entry] : table) {
        names.emplace(item, std::string(entry.displayText));
    }
    return names;
}

} // namespace core
