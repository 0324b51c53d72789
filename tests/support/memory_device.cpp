#include "support/memory_device.h"

namespace testing_support {

core::VoidResult MemoryDevice::read(std::span<std::uint8_t> data, std::uint32_t address,
                                    core::ProgressController /*progress*/)
{
    std::function<void(std::uint32_t)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = readHook_;
    }
    if (hook) {
        hook(address);
    }
    std::lock_guard lock(mutex_);
    ++reads_;
    if (readFailure_) {
        return *readFailure_;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto entry = memory_.find(static_cast<std::uint32_t>(address + i));
        data[i] = entry == memory_.end() ? 0 : entry->second;
    }
    return core::VoidResult::createOk();
}

core::VoidResult MemoryDevice::write(std::span<const std::uint8_t> data, std::uint32_t address,
                                     core::ProgressController /*progress*/)
{
    std::lock_guard lock(mutex_);
    ++writes_;
    if (writeFailure_) {
        return *writeFailure_;
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        memory_[static_cast<std::uint32_t>(address + i)] = data[i];
    }
    return core::VoidResult::createOk();
}

core::ValueResult<std::vector<std::uint8_t>> MemoryDevice::readChunk(std::uint32_t address,
                                                                     core::ProgressController progress)
{
    std::vector<std::uint8_t> chunk(4);
    const core::VoidResult result = read(chunk, address, std::move(progress));
    if (!result.isOk()) {
        return {result.getMessage(), result.getDetail(), result.getSpecificInfo()};
    }
    return chunk;
}

void MemoryDevice::setBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        memory_[static_cast<std::uint32_t>(address + i)] = bytes[i];
    }
}

std::vector<std::uint8_t> MemoryDevice::bytes(std::uint32_t address, std::size_t count) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> result(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = memory_.find(static_cast<std::uint32_t>(address + i));
        result[i] = entry == memory_.end() ? 0 : entry->second;
    }
    return result;
}

void MemoryDevice::setWord(std::uint32_t address, std::uint32_t value)
{
    setBytes(address, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

std::uint32_t MemoryDevice::word(std::uint32_t address) const
{
    const std::vector<std::uint8_t> b = bytes(address, 4);
    return core::connection::wordFromDeviceBytes(std::span<const std::uint8_t, 4>(b.data(), 4), 0);
}

void MemoryDevice::failReads(std::optional<core::VoidResult> failure)
{
    std::lock_guard lock(mutex_);
    readFailure_ = std::move(failure);
}

void MemoryDevice::failWrites(std::optional<core::VoidResult> failure)
{
    std::lock_guard lock(mutex_);
    writeFailure_ = std::move(failure);
}

void MemoryDevice::setReadHook(std::function<void(std::uint32_t)> hook)
{
    std::lock_guard lock(mutex_);
    readHook_ = std::move(hook);
}

std::size_t MemoryDevice::readCount() const
{
    std::lock_guard lock(mutex_);
    return reads_;
}

std::size_t MemoryDevice::writeCount() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

} // namespace testing_support
