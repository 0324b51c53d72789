#pragma once
// A buffered sequential reader over one table in device memory: hands out the table's bytes in the
// sizes its decoder asks for, fetching one device chunk per refill instead of one request per element.
// Made by whoever decodes a device table (the dead-pixel readers) and used on that thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/base/result.h"

namespace core::connection {

class DeviceMemoryReader {
public:
    // One chunk of device memory from an address (usually IDeviceInterface::readChunk).
    using ChunkReader = std::function<ValueResult<std::vector<std::uint8_t>>(std::uint32_t address)>;

    DeviceMemoryReader(ChunkReader readChunkAt, std::uint32_t first, std::uint32_t last);

    // The next `count` bytes of the table, valid until the next call. Fails with "Read error!" /
    // "Unexpected end of memory" when they would reach past the table's last address; a failed chunk
    // read is returned as it is.
    ValueResult<std::span<const std::uint8_t>> read(std::uint64_t count);

private:
    ChunkReader readChunkAt_;
    std::uint64_t last_;
    std::uint64_t next_; // 64 bits, so a table ending at 0xFFFFFFFF cannot wrap around
    std::vector<std::uint8_t> buffer_;
    std::size_t cursor_ = 0;
    std::size_t available_ = 0;
};

} // namespace core::connection
