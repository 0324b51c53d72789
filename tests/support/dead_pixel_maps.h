#pragma once
// Generated dead-pixel maps for the replacement-assignment tests and benchmark: scattered pixels, blocks,
// whole rows and columns. Each adds its pixels to a map, skipping pixels already dead or outside the
// sensor, so shapes can be combined.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "qvnlib/replacement_assignment.h"

namespace testing_support {

class DeadPixelMap {
public:
    DeadPixelMap(int height, int width)
        : height_(height), width_(width), dead_(static_cast<std::size_t>(height) * static_cast<std::size_t>(width), 0)
    {
    }

    int height() const { return height_; }
    int width() const { return width_; }
    const std::vector<qvnlib::SimplePixel>& pixels() const { return pixels_; }

    DeadPixelMap& add(int row, int column)
    {
        if (row >= 0 && row < height_ && column >= 0 && column < width_) {
            char& flag = dead_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(column)];
            if (!flag) {
                flag = 1;
                pixels_.push_back({row, column});
            }
        }
        return *this;
    }

    DeadPixelMap& block(int top, int left, int height, int width)
    {
        for (int row = top; row < top + height; ++row) {
            for (int column = left; column < left + width; ++column) {
                add(row, column);
            }
        }
        return *this;
    }

    DeadPixelMap& row(int row) { return block(row, 0, 1, width_); }
    DeadPixelMap& column(int column) { return block(0, column, height_, 1); }

    // `count` distinct pixels drawn at random (fewer when the sensor has fewer healthy pixels).
    DeadPixelMap& scattered(int count, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        const auto wanted = pixels_.size() + static_cast<std::size_t>(count);
        const auto total = static_cast<std::size_t>(height_) * static_cast<std::size_t>(width_);
        while (pixels_.size() < std::min(wanted, total)) {
            const auto pixel = static_cast<int>(random() % total);
            add(pixel / width_, pixel % width_);
        }
        return *this;
    }

    // Ascending scan order, as DeadPixels hands its set over.
    DeadPixelMap& sorted()
    {
        std::sort(pixels_.begin(), pixels_.end(), [](const qvnlib::SimplePixel& a, const qvnlib::SimplePixel& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        return *this;
    }

    DeadPixelMap& shuffled(std::uint32_t seed)
    {
        std::mt19937 random(seed);
        std::shuffle(pixels_.begin(), pixels_.end(), random);
        return *this;
    }

private:
    int height_;
    int width_;
    std::vector<char> dead_;
    std::vector<qvnlib::SimplePixel> pixels_;
};

} // namespace testing_support
