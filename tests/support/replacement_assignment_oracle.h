#pragma once
// The first replacement assignment the library shipped, kept as the reference the fast one must match
// assignment for assignment. It searches over (dead pixel, pixel) pairs with a neighbour flood per dead
// pixel and Fibonacci heaps; simple to check by eye, far too slow on clusters for the library.

#include <functional>
#include <optional>
#include <vector>

#include "qvnlib/replacement_assignment.h"

namespace testing_support {

// Same contract as qvnlib::hungarianDeadPixelsInstance.
std::vector<qvnlib::SimplePixel> oracleReplacements(int height, int width, std::vector<qvnlib::SimplePixel> deadPixels,
                                                    qvnlib::ReplacementCost cost = qvnlib::defaultReplacementCost);

// Operations of one assignment instance. Pixels are numbers of a space that holds every sensor pixel twice
// (the second copy makes a candidate's second use a column of its own).
struct OracleOperations {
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
std::vector<int> oracleSolve(int rows, int columns, int pixels, const OracleOperations& operations);

} // namespace testing_support
