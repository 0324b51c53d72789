#pragma once
// Chooses the replacement pixels of a sensor's dead pixels: a minimum-cost assignment in which every dead
// pixel gets one healthy pixel and a healthy pixel serves at most two dead pixels. Near pixels are cheap,
// and at equal distance pixels earlier in scan order win. Used by DeadPixels::recomputeReplacements.
//
// The solver is the shortest-augmenting-path Hungarian method. A sensor has far too many healthy pixels
// for a cost matrix, so each search grows outward from the dead pixels it involves and only creates the
// columns (candidate pixels) it reaches.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qvnlib {

// A pixel by zero-based row and column.
struct SimplePixel {
    std::int32_t row = 0;
    std::int32_t column = 0;

    friend bool operator==(const SimplePixel&, const SimplePixel&) = default;
};

// Cost of a candidate pixel at (row offset, column offset) from the dead pixel, candidate minus dead pixel.
using ReplacementCost = std::function<int(int rowOffset, int columnOffset)>;

// 10 × (dr² + dc²), plus 20 when the candidate comes after the dead pixel in scan order (below, or right
// in the same row): above and left cost 10, right and below 30.
int defaultReplacementCost(int rowOffset, int columnOffset);

// One replacement pixel per dead pixel, in input order. The dead pixels must be distinct and inside the
// sensor; otherwise, and when fewer than one healthy pixel per two dead pixels exists, the result is empty.
std::vector<SimplePixel> hungarianDeadPixelsInstance(int height, int width, std::vector<SimplePixel> deadPixels,
                                                     ReplacementCost cost = defaultReplacementCost);

// Operations of one assignment instance. Pixels are numbers of a space that holds every sensor pixel twice
// (the second copy makes a candidate's second use a column of its own).
struct HungarianOperations {
    // Fills the list of pixels reached from a pixel, in the order they are to be queued.
    std::function<void(int pixel, std::vector<int>& neighbours)> neighbours;
    // The pixel of a row's dead pixel.
    std::function<int(int row)> deadPixelOfRow;
    // The pixel behind a column.
    std::function<int(int column)> pixelOfColumn;
    // The column of a pixel: none or -1 when the pixel is no candidate.
    std::function<std::optional<int>(int pixel)> columnOfPixel;
    // Cost of serving a row from a pixel.
    std::function<int(int row, int pixel)> pixelCost;
};

// Minimum-cost assignment of `rows` rows to `columns` columns over a space of `pixels` pixels; returns the
// column of each row. Empty when some row cannot reach a free column (fewer columns than rows).
std::vector<int> hungarianSolve(int rows, int columns, int pixels, const HungarianOperations& operations);

} // namespace qvnlib

namespace core {
using qvnlib::hungarianDeadPixelsInstance;
using qvnlib::hungarianSolve;
} // namespace core
