#pragma once
// Dead-pixel lists: the defective pixels of one sensor, each with up to two replacement pixels whose values
// the core uses in its place, the rules that keep a list consistent, the choice of replacements, and the
// two byte images in which the 640-class cores keep a list in device memory. A plain value type: its owner
// (a property value or a Python object) serialises access.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "core/types/image_data.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"

namespace qvnlib {

// One dead pixel and the pixels that replace it.
struct DeadPixel {
    explicit DeadPixel(core::PixelCoordinates at) : coordinates(at) {}

    // Adds a replacement unless two are held already or it is held; keeps the list ascending.
    bool addReplacement(core::PixelCoordinates replacement);
    // Removes the first entry equal to the replacement, keeping the order of the others.
    bool removeReplacement(core::PixelCoordinates replacement);

    core::PixelCoordinates coordinates;
    std::vector<core::PixelCoordinates> replacements;

    friend bool operator==(const DeadPixel&, const DeadPixel&) = default;
};

// Orders dead pixels by their coordinates alone, so a coordinate occurs once in a set; lookups by
// coordinates need no DeadPixel.
struct DeadPixelOrder {
    using is_transparent = void;
    bool operator()(const DeadPixel& a, const DeadPixel& b) const { return a.coordinates < b.coordinates; }
    bool operator()(const DeadPixel& a, const core::PixelCoordinates& b) const { return a.coordinates < b; }
    bool operator()(const core::PixelCoordinates& a, const DeadPixel& b) const { return a < b.coordinates; }
};

using DeadPixelSet = std::set<DeadPixel, DeadPixelOrder>;

// One replacement pixel and the positions (ascending order of the list) of the dead pixels it serves.
struct DeadPixelReplacementRecord {
    core::PixelCoordinates coordinates;
    std::optional<std::uint16_t> indexA;
    std::optional<std::uint16_t> indexB;

    friend bool operator==(const DeadPixelReplacementRecord&, const DeadPixelReplacementRecord&) = default;
};

// Hands out the next `count` bytes of a device area, or the error that stopped the transfer.
using DeadPixelByteSource = std::function<core::ValueResult<std::span<const std::uint8_t>>(std::size_t count)>;

// The dead pixels of one sensor.
class DeadPixels {
public:
    // Positions of dead pixels are 16-bit numbers in the replacement records and the device table.
    static constexpr std::size_t MAX_DEAD_PIXELS = 65535;
    static constexpr std::size_t MAX_REPLACEMENTS = 2;

    // An empty list for the 640 × 480 sensor.
    DeadPixels();

    std::size_t count() const { return pixels.size(); }
    // Copies in ascending order, each with at most two distinct replacements, sorted.
    std::vector<DeadPixel> getDeadPixels() const;

    // Inserts the dead pixel, or replaces the one at its coordinates; a pixel that becomes dead stops serving
    // as a replacement. On failure the list is unchanged.
    core::VoidResult insertDeadPixel(const DeadPixel& deadPixel);
    bool eraseDeadPixel(core::PixelCoordinates coordinates);
    // Gives every dead pixel one new replacement pixel. A list for which no assignment exists (too few
    // healthy pixels) is left unchanged.
    void recomputeReplacements();

    // Checks a candidate set against this list's size; on success returns one record per replacement pixel,
    // ascending by its coordinates.
    core::ValueResult<std::vector<DeadPixelReplacementRecord>> validate(const DeadPixelSet& candidate) const;

    // Device byte images (the 640-class cores). The readers decode with the given sensor size and add a
    // progress step per entry; every failure but a failed read of the source has the message
    // "Invalid dead pixels data!". They keep nothing on failure.
    static core::ValueResult<std::vector<DeadPixel>> readPixelNumbers(const DeadPixelByteSource& source,
                                                                      core::Size sensorSize,
                                                                      core::ProgressController progress);
    static core::ValueResult<std::vector<DeadPixelReplacementRecord>> readReplacementTable(
        const DeadPixelByteSource& source, core::Size sensorSize, core::ProgressController progress);
    // Assembles a 640 × 480 list from what the readers returned.
    static core::ValueResult<DeadPixels> fromDeviceData(const std::vector<DeadPixel>& deadPixels,
                                                  const std::vector<DeadPixelReplacementRecord>& records);
    // The list area: pixel numbers, then a zero terminator.
    std::vector<std::uint8_t> serializePixels() const;
    // The replacement table with its slots assigned, then a zero entry. Throws std::invalid_argument for a
    // list that fails validate. Both writers throw std::out_of_range for a pixel number that does not fit its
    // field (32 bits in the list, 24 in the table), rather than write one that names another pixel.
    std::vector<std::uint8_t> serializeReplacements() const;

    // Sizes, counts, then the dead pixels pairwise in set order with their replacement lists.
    friend bool operator==(const DeadPixels&, const DeadPixels&) = default;

    core::Size size;
    DeadPixelSet pixels;
};

} // namespace qvnlib

// The property framework and the model sets know dead pixels as core value types.
namespace core {
using qvnlib::DeadPixel;
using qvnlib::DeadPixelByteSource;
using qvnlib::DeadPixelReplacementRecord;
using qvnlib::DeadPixels;
using qvnlib::DeadPixelSet;
} // namespace core
