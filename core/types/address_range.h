#pragma once
// Ranges of 32-bit device addresses (both ends included) and normalised lists of them, plus the
// hexadecimal texts that log lines and messages use for addresses and register bytes.

#include <compare>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/result.h"

namespace core {

struct AddressRange {
    std::uint32_t firstAddress = 0;
    std::uint32_t lastAddress = 0;

    // Keeps `first`; a `last` below it gives the one-address range at `first`.
    static constexpr AddressRange fromBounds(std::uint32_t first, std::uint32_t last)
    {
        return AddressRange{first, last < first ? first : last};
    }

    // How many addresses, and so bytes, the range spans: 2^32 for the whole address space.
    constexpr std::uint64_t byteCount() const { return std::uint64_t{lastAddress} - firstAddress + 1; }
    // Both ends of `other` lie inside this range.
    bool contains(const AddressRange& other) const;
    // The ranges share at least one address; touching ranges do not overlap.
    bool overlaps(const AddressRange& other) const;
    // "[0x00000000 - 0x000000FF]"
    std::string toString() const;

    friend constexpr auto operator<=>(const AddressRange&, const AddressRange&) = default;
};

// A sorted list of disjoint ranges in which overlapping or touching ranges are merged.
class AddressRanges {
public:
    AddressRanges() = default;
    AddressRanges(const AddressRange& range);
    AddressRanges(std::vector<AddressRange> ranges);

    friend AddressRanges operator+(const AddressRanges& a, const AddressRanges& b);

    // Every range of `other` lies inside one range of this list; false when either list is empty.
    bool contains(const AddressRanges& other) const;
    // Some range of `other` shares an address with a range of this list.
    bool overlaps(const AddressRanges& other) const;

    // Map-key order: fewer ranges first, then range by range.
    friend bool operator<(const AddressRanges& a, const AddressRanges& b);
    friend bool operator==(const AddressRanges& a, const AddressRanges& b) = default;

    const std::vector<AddressRange>& ranges() const { return ranges_; }
    std::size_t size() const { return ranges_.size(); }
    bool empty() const { return ranges_.empty(); }
    std::vector<AddressRange>::const_iterator begin() const { return ranges_.begin(); }
    std::vector<AddressRange>::const_iterator end() const { return ranges_.end(); }
    const AddressRange& operator[](std::size_t i) const { return ranges_[i]; }

private:
    void normalize();

    std::vector<AddressRange> ranges_;
};

// Upper-case hexadecimal digits of whole bytes: 0 gives "00", 0x5 "05", 0xABC "0ABC"; with the prefix
// "0x" in front. For 8-bit and 32-bit unsigned values.
template <typename T>
    requires(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>)
std::string toHexDigits(T value, bool prefix)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    std::uint32_t rest = value;
    do {
        text.insert(text.begin(), digits[rest & 0xF]);
        rest >>= 4;
    } while (rest != 0);
    if (text.size() % 2 != 0) {
        text.insert(text.begin(), '0');
    }
    return prefix ? "0x" + text : text;
}

// "0x" followed by exactly eight upper-case digits.
std::string toHexString(std::uint32_t value);

// Parses "0x..." (underscores ignored) into [value, value + size - 1], clamped to the address space.
ValueResult<AddressRange> parseAddressRange(const std::string& text, std::uint32_t size);

} // namespace core

// Device addresses are also named from the connection layer, where most of their users live.
namespace core::connection {
using core::AddressRange;
using core::AddressRanges;
using core::parseAddressRange;
using core::toHexDigits;
using core::toHexString;
} // namespace core::connection
