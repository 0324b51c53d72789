/*
 * Compares, merges and prints inclusive 32-bit address ranges, and parses them from hex text.
 * Single ranges answer containment and overlap directly. AddressRanges keeps its vector sorted and
 * merged through normalize, which runs whenever a list is built from a vector, and so after
 * operator+. The list-level contains and overlaps walk both sorted lists together, one index each,
 * instead of testing every pair. toHexString supplies the eight-digit text that toString prints,
 * and parseAddressRange turns "0x" text plus a size into a range.
 */
#include "core/types/address_range.h"

#include <algorithm>

#include "core/base/format.h"
#include "core/base/string_helpers.h"

namespace core {

bool AddressRange::contains(const AddressRange& other) const
{
    // Checking both ends is enough because ranges are inclusive and contiguous: [0x10-0x1F]
    // contains [0x12-0x1F] but not [0x12-0x20].
    return other.firstAddress >= firstAddress && other.firstAddress <= lastAddress &&
           other.lastAddress >= firstAddress && other.lastAddress <= lastAddress;
}

bool AddressRange::overlaps(const AddressRange& other) const
{
    // The ranges are disjoint only when one lies wholly past the other's end, so [0x10-0x1F] and
    // [0x20-0x2F] share no address.
    return !(other.firstAddress > lastAddress || other.lastAddress < firstAddress);
}

std::string AddressRange::toString() const
{
    return core::format("[{} - {}]", toHexString(firstAddress), toHexString(lastAddress));
}

// A single range is already sorted and merged, so normalize is not run.
AddressRanges::AddressRanges(const AddressRange& range) : ranges_{range} {}

AddressRanges::AddressRanges(std::vector<AddressRange> ranges) : ranges_(std::move(ranges))
{
    normalize();
}

void AddressRanges::normalize()
{
    // Sorting by first and then last address means each range can only merge with the range kept
    // just before it.
    std::sort(ranges_.begin(), ranges_.end());
    std::size_t i = 1;
    while (i < ranges_.size()) {
        AddressRange& prev = ranges_[i - 1];
        const AddressRange& cur = ranges_[i];
        // Ranges that meet end to start are merged as well, so [0x10-0x1F] and [0x20-0x2F] become
        // [0x10-0x2F]; the 0xFFFFFFFF test keeps lastAddress + 1 from wrapping to 0.
        const bool touches = prev.lastAddress != 0xFFFFFFFFu && cur.firstAddress == prev.lastAddress + 1;
        if (prev.contains(cur)) {
            // i is not advanced after an erase, so the next range is compared with the same prev.
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (prev.overlaps(cur) || touches) {
            // prev starts no later than cur, so only its end can grow: [0-5] and [3-9] give [0-9].
            prev.lastAddress = std::max(prev.lastAddress, cur.lastAddress);
            ranges_.erase(ranges_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

AddressRanges operator+(const AddressRanges& a, const AddressRanges& b)
{
    std::vector<AddressRange> all = a.ranges_;
    all.insert(all.end(), b.ranges_.begin(), b.ranges_.end());
    // The vector constructor normalizes, so the sum is sorted and merged even where the two lists
    // overlap.
    return AddressRanges(std::move(all));
}

bool AddressRanges::contains(const AddressRanges& other) const
{
    if (ranges_.empty() || other.ranges_.empty()) {
        return false;
    }
    // Both lists are sorted and disjoint, so p only moves forward through this list, and q moves
    // on once its range is found inside one of ours.
    std::size_t p = 0;
    std::size_t q = 0;
    while (p < ranges_.size()) {
        const AddressRange& pr = ranges_[p];
        const AddressRange& qr = other.ranges_[q];
        if (pr.lastAddress < qr.firstAddress) {
            ++p;
        } else if (qr.lastAddress < pr.firstAddress) {
            // qr lies wholly before pr, and every later range of this list starts even later, so
            // no range here can hold qr.
            return false;
        } else if (qr.firstAddress < pr.firstAddress || qr.lastAddress > pr.lastAddress) {
            // qr sticks out of pr, so p moves on and later ranges are tried until one lies past qr
            // or the list ends.
            ++p;
        } else {
            ++q;
        }
        if (q >= other.ranges_.size()) {
            return true;
        }
    }
    return false;
}

bool AddressRanges::overlaps(const AddressRanges& other) const
{
    if (ranges_.empty() || other.ranges_.empty()) {
        return false;
    }
    std::size_t p = 0;
    std::size_t q = 0;
    for (;;) {
        const AddressRange& pr = ranges_[p];
        const AddressRange& qr = other.ranges_[q];
        // pr ends before qr starts, so pr cannot meet qr or any later range of other.
        if (pr.lastAddress < qr.firstAddress) {
            if (++p >= ranges_.size()) {
                return false;
            }
        } else if (qr.lastAddress >= pr.firstAddress) {
            // Here pr.lastAddress >= qr.firstAddress too, so the two ranges share an address.
            return true;
        } else if (++q >= other.ranges_.size()) {
            // qr ends before pr starts; once other is exhausted, nothing is left to overlap.
            return false;
        }
    }
}

bool operator<(const AddressRanges& a, const AddressRanges& b)
{
    // Lists of different length order by length alone, so a one-range list sorts before any
    // two-range list.
    if (a.ranges_.size() != b.ranges_.size()) {
        return a.ranges_.size() < b.ranges_.size();
    }
    return a.ranges_ < b.ranges_;
}

std::string toHexString(std::uint32_t value)
{
    // toHexDigits gives 2, 4, 6 or 8 digits; padding to eight makes 0x5 print as 0x00000005.
    return core::format("0x{}", padLeft(toHexDigits(value, false), '0', 8));
}

ValueResult<AddressRange> parseAddressRange(const std::string& text, std::uint32_t size)
{
    static const std::string message = "Failed to parse addressrange!";
    std::string cleaned;
    cleaned.reserve(text.size());
    // Underscores act as digit separators, so "0x0001_0000" parses as 0x10000.
    std::copy_if(text.begin(), text.end(), std::back_inserter(cleaned), [](char c) { return c != '_'; });

    if (cleaned.size() < 2 || cleaned[0] != '0' || (cleaned[1] != 'x' && cleaned[1] != 'X')) {
        return ValueResult<AddressRange>::createError(message, "address range does not start with 0x");
    }
    const auto failedToConvert = [&] {
        return ValueResult<AddressRange>::createError(message, "address range failed to convert to uint32_t");
    };
    // A bare "0x" has no digits and is rejected rather than read as 0.
    if (cleaned.size() == 2) {
        return failedToConvert();
    }
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < cleaned.size(); ++i) {
        const char c = cleaned[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return failedToConvert();
        }
        value = value * 16 + digit;
        // The check runs after every digit, so value never exceeds 0xFFFFFFFF * 16 + 15 and the
        // 64-bit accumulator cannot wrap; a ninth significant digit fails.
        if (value > 0xFFFFFFFFull) {
            return failedToConvert();
        }
    }
    const auto first = static_cast<std::uint32_t>(value);
    // With size 0x100, "0x1000" gives [0x1000 - 0x10FF].
    std::uint32_t last = first + size - 1;
    if (last < first) {
        last = first;
    }
    return AddressRange{first, last};
}

} // namespace core
