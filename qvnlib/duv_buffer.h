#pragma once
// One size-prefixed Duv buffer (header, frame or index) held in memory, as read from a file or copied
// from a builder. Owned by whoever read it; it verifies itself as each of the three root kinds. A
// reader may fill the same buffer frame after frame, so its storage is kept between fills.

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/default_init_allocator.h"
#include "qvnlib/duv_container_generated.h"

namespace qvnlib {

class Buffer {
public:
    // Storage that is not cleared when it grows: every byte is read from the file before it is used.
    using Bytes = std::vector<std::uint8_t, core::DefaultInitAllocator<std::uint8_t>>;

    // Empty, to be filled through prepare.
    Buffer() = default;
    // A copy of the bytes from the size field on; the caller keeps them below 2^30 bytes.
    explicit Buffer(std::span<const std::uint8_t> bytes);

    // Makes the buffer `length` bytes long and returns them for the caller to fill; their values are
    // unspecified until then. Storage from earlier fills is reused.
    std::uint8_t* prepare(std::uint32_t length);

    // Length in bytes, size field included.
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const std::uint8_t* data() const { return bytes_.data(); }

    // 0 when the buffer is a well-formed buffer of that root kind, -1 otherwise.
    int verifyAsHeader() const;
    int verifyAsFrame() const;
    int verifyAsIndex() const;

    // The root table; only meaningful once the matching verification passed.
    const duv::DuvHeader* asHeader() const;
    const duv::DuvFrame* asFrame() const;
    const duv::DuvIndex* asIndex() const;

private:
    Bytes bytes_;
};

} // namespace qvnlib
