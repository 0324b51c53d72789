#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/image_data_values.h"

namespace {

// A frame whose bytes do not give one value per pixel is refused before anything is widened: a stray
// frame of any length costs no memory for values.
TEST(ImageDataValuesTest, WrongSizedFrameIsRefusedBeforeAnyValueIsAllocated)
{
    for (const auto type : {core::ImageData::PRE_IGC, core::ImageData::POST_COLORING, core::ImageData::POST_IGC}) {
        const core::ImageData frame{type, std::vector<std::uint8_t>(4096, 7)};
        std::vector<std::uint32_t> values;
        const auto widened = qvnlib::widenImageData(frame, core::Size{1, 1}, values);
        EXPECT_EQ(widened.getMessage(), "Invalid image data size!") << type;
        EXPECT_EQ(values.capacity(), 0u) << type;
    }
}

} // namespace
