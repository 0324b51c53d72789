#pragma once
// An in-memory core for tests: sparse memory in whole pages, so a read or write is a copy per page
// (unwritten bytes read as 0; the address space wraps at 2^32), optional failures
// injected per direction, counters, and a hook that runs at the start of every read so a test can
// hold a task on its thread or change memory between reads. Safe to use from task threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/connection/device_interface.h"

namespace testing_support {

class MemoryDevice : public core::connection::IDeviceInterface {
public:
    explicit MemoryDevice(std::int32_t byteOrder = 0) : IDeviceInterface(byteOrder) {}

    core::VoidResult read(std::span<std::uint8_t> data, std::uint32_t address,
                          core::ProgressController progress) override;
    core::VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address,
                           core::ProgressController progress) override;
    // The four bytes at the address.
    core::ValueResult<std::vector<std::uint8_t>> readChunk(std::uint32_t address,
                                                           core::ProgressController progress) override;

    void setBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> bytes(std::uint32_t address, std::size_t count) const;
    // Forgets every stored byte, so all memory reads as zero again; failures, hook and counters stay.
    void clear();
    // Four bytes, least significant first.
    void setWord(std::uint32_t address, std::uint32_t value);
    std::uint32_t word(std::uint32_t address) const;

    // Every later read (write) fails with this result until it is cleared with std::nullopt.
    void failReads(std::optional<core::VoidResult> failure);
    void failWrites(std::optional<core::VoidResult> failure);
    // Runs with the read's address before the read takes the device's lock.
    void setReadHook(std::function<void(std::uint32_t)> hook);

    std::size_t readCount() const;
    std::size_t writeCount() const;

private:
    static constexpr std::size_t PAGE_SIZE = 256;
    // Zero-filled when first written to.
    using Page = std::array<std::uint8_t, PAGE_SIZE>;

    // Both run under mutex_.
    void copyOut(std::uint32_t address, std::span<std::uint8_t> out) const;
    void copyIn(std::uint32_t address, std::span<const std::uint8_t> in);

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Page> pages_; // by page number (address / PAGE_SIZE)
    std::optional<core::VoidResult> readFailure_;
    std::optional<core::VoidResult> writeFailure_;
    std::function<void(std::uint32_t)> readHook_;
    std::size_t reads_ = 0;
    std::size_t writes_ = 0;
};

} // namespace testing_support
