#pragma once
// Dead-pixel lists for Python: one dead pixel with its replacement pixels, and the list of one sensor.
// Plain values around the core's classes, which hold every rule; these convert coordinates to 1-based
// PixelCoordinates and raise refusals.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "python/instance_guard.h"
#include "python/pixel_coordinates.h"
#include "qvnlib/dead_pixels.h"

namespace python {

class DeadPixel {
public:
    // std::invalid_argument "x == 0" or "y == 0" as PixelCoordinates.
    DeadPixel(std::uint32_t x, std::uint32_t y) : DeadPixel(PixelCoordinates(x, y)) {}
    explicit DeadPixel(const PixelCoordinates& coordinates) : deadPixel_(coordinates.getPixelCoordinates()) {}
    explicit DeadPixel(const core::DeadPixel& deadPixel) : deadPixel_(deadPixel) {}

    PixelCoordinates getPixelCoordinates() const { return PixelCoordinates(deadPixel_.coordinates); }
    std::vector<PixelCoordinates> getReplacements() const;
    // False, and no change, with two replacements held or these coordinates among them.
    bool addReplacement(const PixelCoordinates& coordinates)
    {
        return deadPixel_.addReplacement(coordinates.getPixelCoordinates());
    }
    bool removeReplacement(const PixelCoordinates& coordinates)
    {
        return deadPixel_.removeReplacement(coordinates.getPixelCoordinates());
    }
    void clearReplacements() { deadPixel_.replacements.clear(); }
    // "[10, 20]x([9, 20], [11, 20])"
    std::string toString() const;

    const core::DeadPixel& getDeadPixel() const { return deadPixel_; }

    static void registerWrapper(const pybind11::module_& module);

private:
    core::DeadPixel deadPixel_;
};

class DeadPixels {
public:
    // Empty, for the 640 x 480 sensor.
    DeadPixels() = default;
    explicit DeadPixels(core::DeadPixels deadPixels) : deadPixels_(std::move(deadPixels)) {}

    std::vector<DeadPixel> getDeadPixelsList() const;
    bool eraseDeadPixel(const PixelCoordinates& coordinates)
    {
        return deadPixels_.eraseDeadPixel(coordinates.getPixelCoordinates());
    }
    // Raises the core's refusal (std::runtime_error with its message); the list is then unchanged.
    void insertDeadPixel(const DeadPixel& deadPixel);
    void recomputeReplacements() { deadPixels_.recomputeReplacements(); }

    const core::DeadPixels& getDeadPixels() const { return deadPixels_; }

    // DeadPixel, then DeadPixels.
    static void registerWrapper(const pybind11::module_& module);

private:
    core::DeadPixels deadPixels_;
};

} // namespace python
