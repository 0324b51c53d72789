// One size-prefixed Duv buffer as read from a file: the header, frame and index checks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qvnlib/duv_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qvnlib::Buffer buffer(std::vector<std::uint8_t>(data, data + size));
    if (buffer.verifyAsHeader() == 0) {
        (void)buffer.asHeader();
    }
    if (buffer.verifyAsFrame() == 0) {
        (void)buffer.asFrame();
    }
    if (buffer.verifyAsIndex() == 0) {
        (void)buffer.asIndex();
    }
    return 0;
}
