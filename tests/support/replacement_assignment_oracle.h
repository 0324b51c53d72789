#pragma once
// The first replacement assignment the library shipped, kept as the reference the fast one must match
// assignment for assignment. It searches over (dead pixel, pixel) pairs with a neighbour flood per dead
// pixel and Fibonacci heaps; simple to check by eye, far too slow on clusters for the library.

#include <vector>

#include "qvnlib/replacement_assignment.h"

namespace testing_support {

// Same contract as qvnlib::hungarianDeadPixelsInstance.
std::vector<qvnlib::SimplePixel> oracleReplacements(int height, int width, std::vector<qvnlib::SimplePixel> deadPixels,
                                                    qvnlib::ReplacementCost cost = qvnlib::defaultReplacementCost);

} // namespace testing_support
