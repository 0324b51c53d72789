#pragma once
// Chooses the replacement pixels of a sensor's dead pixels: a minimum-cost assignment in which every dead
// pixel gets one healthy pixel and a healthy pixel serves at most two dead pixels. Near pixels are cheap,
// and at equal distance pixels earlier in scan order win. Used by DeadPixels::recomputeReplacements.
//
// The solver is the shortest-augmenting-path Hungarian method with row and column potentials. A sensor
// has far too many healthy pixels for a cost matrix, so each search walks outward from the dead pixels it
// involves along one table of offsets sorted by cost, and keeps state only for the pixels it reaches.

#include <cstdint>
#include <functional>
#include <vector>

namespace qvnlib {

// A pixel by zero-based row and column.
struct SimplePixel {
    std::int32_t row = 0;
    std::int32_t column = 0;

    friend bool operator==(const SimplePixel&, const SimplePixel&) = default;
};

// Cost of a candidate pixel at (row offset, column offset) from the dead pixel, candidate minus dead pixel.
// A cost must grow outward: every offset but (0, 0) has one of its eight neighbours at a smaller cost.
using ReplacementCost = std::function<int(int rowOffset, int columnOffset)>;

// 10 × (dr² + dc²), plus 20 when the candidate comes after the dead pixel in scan order (below, or right
// in the same row): above and left cost 10, right and below 30.
int defaultReplacementCost(int rowOffset, int columnOffset);

// One replacement pixel per dead pixel, in input order. The dead pixels must be distinct and inside the
// sensor; otherwise, and when fewer than one healthy pixel per two dead pixels exists, the result is empty.
std::vector<SimplePixel> hungarianDeadPixelsInstance(int height, int width, std::vector<SimplePixel> deadPixels,
                                                     ReplacementCost cost = defaultReplacementCost);

} // namespace qvnlib

namespace core {
using qvnlib::hungarianDeadPixelsInstance;
} // namespace core
