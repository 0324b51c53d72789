/*
 * Hands out a table's bytes by refilling a buffer chunk by chunk from the next unread device
 * address until the requested count is held. It then returns a view into the buffer and moves the
 * cursor past it. The buffer always holds exactly the unread bytes from the cursor on, counted by
 * available_.
 */
#include "core/connection/device_memory_reader.h"

#include <algorithm>

namespace core::connection {

namespace {

using Span = std::span<const std::uint8_t>;

ValueResult<Span> endOfMemory()
{
    return ValueResult<Span>::createError("Read error!", "Unexpected end of memory");
}

} // namespace

DeviceMemoryReader::DeviceMemoryReader(ChunkReader readChunkAt, std::uint32_t first, std::uint32_t last)
    : readChunkAt_(std::move(readChunkAt)), last_(last), next_(first)
{
}

ValueResult<Span> DeviceMemoryReader::read(std::uint64_t count)
{
    while (available_ < count) {
        const std::uint64_t needed = count - available_;
        // next + needed - 1 > last, written so a huge count cannot wrap around.
        if (next_ > last_ || needed > last_ - next_ + 1) {
            return endOfMemory();
        }
        // Bytes already handed out are dropped only when a refill is needed, which keeps the
        // buffer to the unread bytes plus the new chunk.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        cursor_ = 0;
        const ValueResult<std::vector<std::uint8_t>> chunk = readChunkAt_(static_cast<std::uint32_t>(next_));
        if (!chunk.isOk()) {
            return errorAs<Span>(chunk);
        }
        // A source that delivers nothing would never fill the buffer.
        if (chunk.value().empty()) {
            return endOfMemory();
        }
        buffer_.insert(buffer_.end(), chunk.value().begin(), chunk.value().end());
        // next_ advances by what the chunk held, not by what was asked for; e.g. asking 4 bytes
        // and getting a 64-byte chunk leaves 60 available for later reads.
        next_ += chunk.value().size();
        available_ = buffer_.size();
    }
    // The view points into buffer_, so the next refill's erase and insert may invalidate it.
    const Span bytes = Span(buffer_).subspan(cursor_, static_cast<std::size_t>(count));
    cursor_ += static_cast<std::size_t>(count);
    available_ -= static_cast<std::size_t>(count);
    return bytes;
}

} // namespace core::connection
