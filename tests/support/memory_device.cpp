/*
 * Keeps sparse device memory as 256-byte pages in a map keyed by page number; pages are made on
 * first write, and bytes of pages never written read as zero. read and write count every call and,
 * when a failure is injected, return it instead of copying. readChunk and word are built on read
 * and bytes. Every member runs under one mutex, except that read copies the hook out under the
 * lock and calls it unlocked, so a hook may block or call back into the device without
 * deadlocking.
 */
#include "support/memory_device.h"

#include <algorithm>
#include <cstring>

namespace testing_support {

namespace {

// The bytes of [address, address + count) that lie in the page holding the address; the address space
// wraps at 2^32, so a run that passes its end goes on at address 0.
std::size_t runInPage(std::uint32_t address, std::size_t count, std::size_t pageSize)
{
    // The mask gives the offset within the page only because pageSize is a power of two. Example:
    // address 0x1FE, count 4, page 256 gives 256 - 0xFE = 2 bytes in this page, the other 2 in the
    // next.
    return std::min<std::size_t>(count, pageSize - (address & (pageSize - 1)));
}

} // namespace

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
    // A failing read is still counted and leaves data untouched.
    if (readFailure_) {
        return *readFailure_;
    }
    copyOut(address, data);
    return core::VoidResult::createOk();
}

core::VoidResult MemoryDevice::write(std::span<const std::uint8_t> data, std::uint32_t address,
                                     core::ProgressController /*progress*/)
{
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed writes count too.
    ++writes_;
    if (writeFailure_) {
        return *writeFailure_;
    }
    copyIn(address, data);
    return core::VoidResult::createOk();
}

core::ValueResult<std::vector<std::uint8_t>> MemoryDevice::readChunk(std::uint32_t address,
                                                                     core::ProgressController progress)
{
    std::vector<std::uint8_t> chunk(4);
    const core::VoidResult result = read(chunk, address, std::move(progress));
    if (!result.isOk()) {
        // The failure's message, detail and specific info are passed on unchanged.
        return {result.getMessage(), result.getDetail(), result.getSpecificInfo()};
    }
    return chunk;
}

void MemoryDevice::setBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    copyIn(address, bytes);
}

std::vector<std::uint8_t> MemoryDevice::bytes(std::uint32_t address, std::size_t count) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> result(count);
    copyOut(address, result);
    return result;
}

void MemoryDevice::clear()
{
    std::lock_guard lock(mutex_);
    pages_.clear();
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

void MemoryDevice::copyOut(std::uint32_t address, std::span<std::uint8_t> out) const
{
    while (!out.empty()) {
        const std::size_t run = runInPage(address, out.size(), PAGE_SIZE);
        const auto page = pages_.find(address / PAGE_SIZE);
        if (page == pages_.end()) {
            // A missing page is not created on read, so reads never grow the map.
            std::fill_n(out.begin(), run, std::uint8_t{0});
        } else {
            std::memcpy(out.data(), page->second.data() + address % PAGE_SIZE, run);
        }
        out = out.subspan(run);
        // Adding the run wraps the 32-bit address past 0xFFFFFFFF to 0, so the copy continues in
        // page 0.
        address += static_cast<std::uint32_t>(run);
    }
}

void MemoryDevice::copyIn(std::uint32_t address, std::span<const std::uint8_t> in)
{
    while (!in.empty()) {
        const std::size_t run = runInPage(address, in.size(), PAGE_SIZE);
        // operator[] creates a missing page value-initialised, which is what makes its unwritten
        // bytes zero.
        Page& page = pages_[address / PAGE_SIZE];
        std::memcpy(page.data() + address % PAGE_SIZE, in.data(), run);
        in = in.subspan(run);
        address += static_cast<std::uint32_t>(run);
    }
}

} // namespace testing_support
