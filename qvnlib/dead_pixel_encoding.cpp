// The byte images of a dead-pixel list in the memory of the 640-class cores, and their decoding.
//
// List area: one little-endian uint32 per dead pixel, its 1-based pixel number row × width + column + 1,
// in ascending order, then a zero word. A dead pixel's position in this area is its index below.
//
// Replacement table: one 8-byte entry per replacement pixel, then an all-zero entry.
//   byte 0-1  index B (little-endian), 0 when absent
//   byte 2    bits 0-3 has-B flag, bits 4-7 index A bits 0-3
//   byte 3    index A bits 4-11
//   byte 4    bits 0-3 index A bits 12-15, bits 4-7 has-A flag
//   byte 5-7  pixel number of the replacement pixel (24-bit little-endian); 0 ends the table
// Every dead pixel sits in slot A of at most one entry and in slot B of at most one entry.

#include "qvnlib/dead_pixels.h"

#include <set>
#include <stdexcept>
#include <utility>

#include "core/base/format.h"

namespace qvnlib {

namespace {

constexpr const char* INVALID_DATA = "Invalid dead pixels data!";
constexpr std::size_t PIXEL_NUMBER_BYTES = 4;
constexpr std::size_t TABLE_ENTRY_BYTES = 8;
constexpr std::uint64_t MAX_TABLE_PIXEL_NUMBER = 0xFFFFFF;

// Pixel numbers that do not fit their field would be written truncated and name another pixel.
std::uint64_t checkedPixelNumber(const core::PixelCoordinates& coordinates, std::uint32_t width, std::uint64_t limit)
{
    const std::uint64_t number = coordinates.toIndex(width) + 1;
    if (number > limit) {
        throw std::out_of_range(core::format("pixel number {} of {} does not fit the device format", number,
                                             coordinates.toString()));
    }
    return number;
}

std::optional<std::uint16_t>& slot(DeadPixelReplacementRecord& record, bool slotA)
{
    return slotA ? record.indexA : record.indexB;
}

// Moves indices between the two slots of the records so that a dead pixel served by two records is in slot A
// of one and in slot B of the other. Records that serve the same dead pixel form chains (or closed loops);
// each walk follows one chain from a record through one of its slots.
void assignSlots(std::vector<DeadPixelReplacementRecord>& records, std::size_t deadPixelCount)
{
    // Record positions naming each dead pixel: records in order, slot A before slot B. Positions are kept
    // wider than 16 bits, so a table of more than 65535 entries is walked like any other.
    std::vector<std::vector<std::size_t>> users(deadPixelCount);
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (records[k].indexA) {
            users[*records[k].indexA].push_back(k);
        }
        if (records[k].indexB) {
            users[*records[k].indexB].push_back(k);
        }
    }

    std::vector<bool> visited(records.size(), false);
    auto walk = [&](std::size_t start, bool slotA) {
        if (!slot(records[start], slotA)) {
            return;
        }
        DeadPixelReplacementRecord current = records[start];
        for (;;) {
            const std::uint16_t deadPixel = *slot(current, slotA);
            const std::vector<std::size_t>& sharing = users[deadPixel];
            if (sharing.size() == 1) {
                return;
            }
            const std::size_t next = records[sharing[0]] == current ? sharing[1] : sharing[0];
            visited[next] = true;
            if (next == start) {
                return;
            }
            DeadPixelReplacementRecord& q = records[next];
            if (!q.indexA || !q.indexB) {
                // One index: it belongs opposite the slot the chain arrived through.
                std::optional<std::uint16_t>& held = q.indexA ? q.indexA : q.indexB;
                const bool heldInA = q.indexA.has_value();
                if (heldInA == slotA) {
                    slot(q, !slotA) = held;
                    held.reset();
                }
                return;
            }
            const std::uint16_t other = slotA ? *current.indexA : *current.indexB;
            if (*slot(q, !slotA) != other) {
                std::swap(q.indexA, q.indexB);
            }
            current = q;
        }
    };
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (!visited[k]) {
            walk(k, true);
            walk(k, false);
        }
    }
}

std::uint32_t readLittleEndian(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= std::uint32_t{bytes[from + i]} << (8 * i);
    }
    return value;
}

template <typename T>
core::ValueResult<T> invalidData(std::string detail)
{
    return core::ValueResult<T>::createError(INVALID_DATA, std::move(detail));
}

// A failed read of the source travels on unchanged; a short view is refused before any field is read.
template <typename T>
std::optional<core::ValueResult<T>> readEntry(const DeadPixelByteSource& source, std::size_t count,
                                        std::span<const std::uint8_t>& bytes)
{
    const core::ValueResult<std::span<const std::uint8_t>> read = source(count);
    if (!read.isOk()) {
        return core::errorAs<T>(read);
    }
    bytes = read.value();
    if (bytes.size() < count) {
        return invalidData<T>(core::format("too few bytes: {} of {}", bytes.size(), count));
    }
    return std::nullopt;
}

// The coordinates of a 1-based pixel number, and whether the sensor holds that pixel.
std::pair<core::PixelCoordinates, bool> decodePixelNumber(std::uint32_t number, core::Size sensorSize)
{
    const std::uint32_t position = number - 1;
    if (sensorSize.width == 0) {
        return {core::PixelCoordinates{0, position}, false}; // a sensor without columns holds no pixel
    }
    const core::PixelCoordinates coordinates{position / sensorSize.width, position % sensorSize.width};
    return {coordinates, coordinates.row < sensorSize.height};
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

} // namespace

core::ValueResult<std::vector<DeadPixel>> DeadPixels::readPixelNumbers(const DeadPixelByteSource& source,
                                                                      core::Size sensorSize,
                                                                      core::ProgressController progress)
{
    using Pixels = std::vector<DeadPixel>;
    Pixels deadPixels;
    if (progress.addProgressAndCheckCancel(1)) {
        return invalidData<Pixels>("User cancelled");
    }
    for (;;) {
        std::span<const std::uint8_t> bytes;
        if (auto failed = readEntry<Pixels>(source, PIXEL_NUMBER_BYTES, bytes)) {
            return *failed;
        }
        const std::uint32_t number = readLittleEndian(bytes, 0, PIXEL_NUMBER_BYTES);
        if (number == 0) {
            return core::ValueResult<Pixels>(std::move(deadPixels));
        }
        const auto [coordinates, inside] = decodePixelNumber(number, sensorSize);
        if (!inside) {
            return invalidData<Pixels>(
                core::format("Invalid dead pixel pixelnum: {} {}", number, coordinates.toString()));
        }
        deadPixels.emplace_back(coordinates);
        if (progress.addProgressAndCheckCancel(1)) {
            return invalidData<Pixels>("User cancelled");
        }
    }
}

core::ValueResult<std::vector<DeadPixelReplacementRecord>> DeadPixels::readReplacementTable(
    const DeadPixelByteSource& source, core::Size sensorSize, core::ProgressController progress)
{
    using Records = std::vector<DeadPixelReplacementRecord>;
    Records records;
    std::vector<bool> seenInA(std::size_t{1} << 16, false);
    std::vector<bool> seenInB(std::size_t{1} << 16, false);
    if (progress.addProgressAndCheckCancel(1)) {
        return invalidData<Records>("User cancelled");
    }
    for (;;) {
        std::span<const std::uint8_t> bytes;
        if (auto failed = readEntry<Records>(source, TABLE_ENTRY_BYTES, bytes)) {
            return *failed;
        }
        const std::uint32_t number = readLittleEndian(bytes, 5, 3); // bytes 5-7
        if (number == 0) {
            return core::ValueResult<Records>(std::move(records));
        }
        const auto [coordinates, inside] = decodePixelNumber(number, sensorSize);
        if (!inside) {
            return invalidData<Records>(
                core::format("Invalid replacement pixelnum: {} {}", number, coordinates.toString()));
        }
        const unsigned hasA = bytes[4] >> 4;
        const unsigned hasB = bytes[2] & 0x0F;
        if (hasA > 1) {
            return invalidData<Records>(core::format("Invalid replacement value - has index A: {}", hasA));
        }
        if (hasB > 1) {
            return invalidData<Records>(core::format("Invalid replacement value - has index B: {}", hasB));
        }

        DeadPixelReplacementRecord& record = records.emplace_back();
        record.coordinates = coordinates;
        if (hasA) {
            const auto index =
                static_cast<std::uint16_t>((bytes[2] >> 4) | (bytes[3] << 4) | ((bytes[4] & 0x0F) << 12));
            if (seenInA[index]) {
                return invalidData<Records>("Invalid replacement - slot A of dead pixel used twice");
            }
            seenInA[index] = true;
            record.indexA = index;
        }
        if (hasB) {
            const auto index = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
            if (seenInB[index]) {
                return invalidData<Records>("Invalid replacement - slot B of dead pixel used twice");
            }
            seenInB[index] = true;
            record.indexB = index;
        }
        if (progress.addProgressAndCheckCancel(1)) {
            return invalidData<Records>("User cancelled");
        }
    }
}

std::vector<std::uint8_t> DeadPixels::serializePixels() const
{
    const std::vector<DeadPixel> deadPixels = getDeadPixels();
    std::vector<std::uint8_t> image;
    image.reserve(PIXEL_NUMBER_BYTES * deadPixels.size() + PIXEL_NUMBER_BYTES);
    for (const DeadPixel& pixel : deadPixels) {
        appendLittleEndian(image, checkedPixelNumber(pixel.coordinates, size.width, UINT32_MAX),
                           PIXEL_NUMBER_BYTES);
    }
    appendLittleEndian(image, 0, PIXEL_NUMBER_BYTES);
    return image;
}

std::vector<std::uint8_t> DeadPixels::serializeReplacements() const
{
    auto validated = validate(pixels);
    if (!validated.isOk()) {
        throw std::invalid_argument(core::format("{} {}", validated.getMessage(), validated.getDetail()));
    }
    std::vector<DeadPixelReplacementRecord> records = validated.value();
    assignSlots(records, pixels.size());

    std::vector<std::uint8_t> image;
    image.reserve(TABLE_ENTRY_BYTES * records.size() + TABLE_ENTRY_BYTES);
    for (const DeadPixelReplacementRecord& record : records) {
        const std::uint32_t indexA = record.indexA.value_or(0);
        const std::uint32_t indexB = record.indexB.value_or(0);
        const std::uint32_t flagsAndA = (record.indexB ? 1u : 0u) | (indexA << 4) | ((record.indexA ? 1u : 0u) << 20);
        appendLittleEndian(image, indexB, 2);
        appendLittleEndian(image, flagsAndA, 3);
        appendLittleEndian(image, checkedPixelNumber(record.coordinates, size.width, MAX_TABLE_PIXEL_NUMBER), 3);
    }
    appendLittleEndian(image, 0, TABLE_ENTRY_BYTES);
    return image;
}

core::ValueResult<DeadPixels> DeadPixels::fromDeviceData(const std::vector<DeadPixel>& deadPixels,
                                                   const std::vector<DeadPixelReplacementRecord>& records)
{
    auto fail = [](std::string detail) { return invalidData<DeadPixels>(std::move(detail)); };

    // Refused here already, before a replacement set is made for each of them; validate would refuse it too.
    if (deadPixels.size() > MAX_DEAD_PIXELS) {
        return fail(core::format("too many dead pixels: {} max allowed: {}", deadPixels.size(), MAX_DEAD_PIXELS));
    }
    std::vector<std::set<core::PixelCoordinates>> replacements(deadPixels.size());
    for (const DeadPixelReplacementRecord& record : records) {
        if (record.indexA) {
            if (*record.indexA >= deadPixels.size()) {
                return fail(core::format("Invalid replacement index A: {}", *record.indexA));
            }
            replacements[*record.indexA].insert(record.coordinates);
        }
        if (record.indexB) {
            if (*record.indexB >= deadPixels.size()) {
                return fail(core::format("Invalid replacement index B: {}", *record.indexB));
            }
            replacements[*record.indexB].insert(record.coordinates);
        }
    }

    DeadPixelSet assembled;
    for (std::size_t k = 0; k < deadPixels.size(); ++k) {
        if (replacements[k].size() > MAX_REPLACEMENTS) {
            return fail(core::format("More than {} replacements for one pixel", MAX_REPLACEMENTS));
        }
        DeadPixel pixel(deadPixels[k].coordinates);
        pixel.replacements.assign(replacements[k].begin(), replacements[k].end());
        if (!assembled.insert(std::move(pixel)).second) {
            return fail(core::format("Coordinates duplicity: {}", deadPixels[k].coordinates.toString()));
        }
    }

    DeadPixels list;
    const auto checked = list.validate(assembled);
    if (!checked.isOk()) {
        return fail(checked.getDetail());
    }
    list.pixels = std::move(assembled);
    return list;
}

} // namespace qvnlib
