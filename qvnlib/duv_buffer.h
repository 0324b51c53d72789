#pragma once
// One size-prefixed Duv buffer (header, frame or index) held in memory, as read from a file or copied
// from a builder. Owned by whoever read it; it verifies itself as each of the three root kinds.

#include <cstdint>
#include <vector>

#include "qvnlib/duv_container_generated.h"

namespace qvnlib {

class Buffer {
public:
    // The bytes from the size field on; the caller keeps them below 2^30 bytes.
    explicit Buffer(std::vector<std::uint8_t> bytes);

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
    std::vector<std::uint8_t> bytes_;
};

} // namespace qvnlib
