#pragma once
// A pixel position as Python counts it: x is the column and y the row, both from 1. Every Python class
// that takes or gives pixel positions converts through this one, so 0 is refused everywhere.

#include <cstdint>
#include <string>
#include <vector>

#include "core/types/image_data.h"
#include "python/instance_guard.h"

namespace python {

class PixelCoordinates {
public:
    // std::invalid_argument (Python ValueError) "x == 0" or "y == 0", x tested first.
    PixelCoordinates(std::uint32_t x, std::uint32_t y);
    // The same test on column + 1 and row + 1, so a component of 4294967295 is refused.
    explicit PixelCoordinates(const core::PixelCoordinates& coordinates);

    std::uint32_t getX() const { return coordinates_.column + 1; }
    std::uint32_t getY() const { return coordinates_.row + 1; }
    // A refused value leaves both coordinates as they were.
    void setX(std::uint32_t x);
    void setY(std::uint32_t y);
    // "[x, y]"
    std::string toString() const;

    const core::PixelCoordinates& getPixelCoordinates() const { return coordinates_; }

    static void registerWrapper(const pybind11::module_& module);

private:
    static void validate(std::uint32_t x, std::uint32_t y);

    core::PixelCoordinates coordinates_;
};

// Position lists in both directions, order and duplicates kept.
std::vector<PixelCoordinates> toPythonPixelCoordinates(const std::vector<core::PixelCoordinates>& coordinates);
std::vector<core::PixelCoordinates> toCorePixelCoordinates(const std::vector<PixelCoordinates>& coordinates);

} // namespace python
