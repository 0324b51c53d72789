#pragma once
// One raw video frame paired with the time to wait before showing the next, for playback of recorded
// sequences. A plain C++ value: Python never sees the class itself.

#include <cstdint>
#include <utility>

#include "python/image_data.h"

namespace python {

class FrameWithDelay {
public:
    FrameWithDelay(const ImageData& imageData, std::uint32_t delayInMilliseconds)
        : imageData_(imageData), delayInMilliseconds_(delayInMilliseconds)
    {
    }

    ImageData getImageData() const { return imageData_; }
    std::uint32_t getDelayInMilliseconds() const { return delayInMilliseconds_; }

private:
    ImageData imageData_;
    std::uint32_t delayInMilliseconds_;
};

} // namespace python
