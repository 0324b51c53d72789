// Raw device memory access inside a transaction: one READ_WILD or WRITE_WILD task per call.

#include <exception>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/connection/result_device_info.h"
#include "core/base/format.h"
#include "core/properties/properties.h"
#include "core/properties/internal/properties_transaction_data.h"
#include "logging/logging.h"

namespace core {

namespace {

using TaskType = ITaskManager::TaskType;

constexpr std::uint64_t LAST_ADDRESS = 0xFFFFFFFF;

// The addresses a request of `count` elements covers, computed in 64 bits; empty when its length does
// not fit 32 bits or its last byte would lie past the end of the address space. No elements cover the
// single address.
std::optional<connection::AddressRange> requestRange(std::uint32_t address, std::uint64_t count,
                                                     std::uint64_t elementSize)
{
    if (count == 0) {
        return connection::AddressRange{address, address};
    }
    if (count > LAST_ADDRESS / elementSize) {
        return std::nullopt;
    }
    const std::uint64_t last = address + count * elementSize - 1;
    if (last > LAST_ADDRESS) {
        return std::nullopt;
    }
    return connection::AddressRange{address, static_cast<std::uint32_t>(last)};
}

std::string oversizeDetail(std::uint32_t address, std::uint64_t count, std::uint64_t elementSize)
{
    return format("size: {} x {} bytes from {} passes the end of the address space", count, elementSize,
                  connection::toHexString(address));
}

// A task whose property set went while it waited touches no device.
VoidResult setGone(const char* interrupted)
{
    return VoidResult::createError(interrupted, "property set destroyed");
}

template <typename T>
VoidResult readElements(connection::IDeviceInterface* device, std::vector<T>& values, std::uint32_t address,
                        ProgressController progress)
{
    if (!device) {
        return VoidResult::createError("Reading interrupted", "no device interface",
                                       connection::ResultDeviceInfo::get(connection::ResultDeviceInfo::NO_CONNECTION));
    }
    if constexpr (sizeof(T) == 1) {
        return device->read(values, address, std::move(progress));
    } else {
        return connection::readWords(device, std::span<T>(values), address, std::move(progress));
    }
}

// The bytes of the values as the device expects them: least significant first, reversed for a
// big-endian device.
template <typename T>
std::vector<std::uint8_t> toDeviceBytes(std::span<const T> values, bool bigEndian)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * sizeof(T));
    for (const T value : values) {
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            const std::size_t shift = 8 * (bigEndian ? sizeof(T) - 1 - b : b);
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> shift));
        }
    }
    return bytes;
}

template <typename T>
std::future<ValueResult<std::vector<T>>> startRead(const std::shared_ptr<Properties>& properties,
                                                   std::uint32_t address, std::uint64_t count,
                                                   const std::optional<ProgressController>& progress,
                                                   const ProgressController& cancel = {})
{
    using Result = ValueResult<std::vector<T>>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    const std::optional<connection::AddressRange> range = requestRange(address, count, sizeof(T));
    if (!range) {
        promise->set_value(Result::createError("Reading interrupted", oversizeDetail(address, count, sizeof(T))));
        return future;
    }
    auto task = [weak = std::weak_ptr<Properties>(properties), address, count, progress,
                 cancel = cancel.withoutSteps(), promise]() {
        std::vector<T> values(static_cast<std::size_t>(count));
        VoidResult result = VoidResult::createOk();
        {
            const std::shared_ptr<Properties> set = weak.lock();
            result = set ? readElements(set->getDeviceInterface(), values, address, progress.value_or(cancel))
                         : setGone("Reading interrupted");
        }
        // The set is let go before the waiter wakes, so a waiter that drops it next is its last owner.
        if (result.isOk()) {
            promise->set_value(Result(std::move(values)));
        } else {
            promise->set_value(Result::createError(result.getMessage(), result.getDetail(), result.getSpecificInfo()));
        }
        return result;
    };
    ITaskManager* manager = properties->getTaskManager();
    if (progress) {
        // The caller's progress reaches the device; the manager's controller is not used.
        manager->addTaskWithProgress(*range, TaskType::READ_WILD, [task](ProgressController) { return task(); });
    } else {
        manager->addTaskSimple(*range, TaskType::READ_WILD, task);
    }
    return future;
}

// How a write task holds the bytes it hands to the device.
enum class WriteBuffer {
    COPY,   // its own copy in the device's order: the caller's buffer may change or go once the call returns
    CALLERS // the caller's bytes where they are: only for bytes, and only for a caller that waits
};

template <typename T>
std::future<VoidResult> startWrite(const std::shared_ptr<Properties>& properties, std::span<const T> data,
                                   std::uint32_t address, const std::optional<ProgressController>& progress,
                                   WriteBuffer buffer = WriteBuffer::COPY)
{
    auto promise = std::make_shared<std::promise<VoidResult>>();
    std::future<VoidResult> future = promise->get_future();
    const std::optional<connection::AddressRange> range = requestRange(address, data.size(), sizeof(T));
    if (!range) {
        promise->set_value(VoidResult::createError("Writing interrupted", oversizeDetail(address, data.size(), sizeof(T))));
        return future;
    }
    // Copied and ordered now: the caller's buffer may change or go once the call returns, and the byte
    // order is the one in force at the call. Bytes have no order, and a caller that waits for the task
    // keeps its buffer until the task has run or been dropped unrun: the device takes them where they
    // are, so a firmware part of hundreds of megabytes is never copied on its way out. The copy is
    // shared, so copies of the task never copy the bytes either.
    std::shared_ptr<const std::vector<std::uint8_t>> copy;
    std::span<const std::uint8_t> bytes;
    if (std::is_same_v<T, std::uint8_t> && buffer == WriteBuffer::CALLERS) {
        bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    } else {
        const connection::IDeviceInterface* device = properties->getDeviceInterface();
        copy = std::make_shared<const std::vector<std::uint8_t>>(
            toDeviceBytes(data, device && device->getByteOrder() != 0));
        bytes = *copy;
    }
    auto task = [weak = std::weak_ptr<Properties>(properties), address, copy, bytes, progress, promise]() {
        VoidResult result = VoidResult::createOk();
        {
            const std::shared_ptr<Properties> set = weak.lock();
            connection::IDeviceInterface* target = set ? set->getDeviceInterface() : nullptr;
            result = !set        ? setGone("Writing interrupted")
                     : target    ? target->write(bytes, address, progress.value_or(ProgressController()))
                                 : VoidResult::createError("Writing interrupted", "no device interface",
                                                           connection::ResultDeviceInfo::get(
                                                               connection::ResultDeviceInfo::NO_CONNECTION));
        }
        // The set is let go before the waiter wakes, so a waiter that drops it next is its last owner.
        promise->set_value(result);
        return result;
    };
    properties->getTaskManager()->addTaskSimple(*range, TaskType::WRITE_WILD, task);
    return future;
}

// Waits for a started operation; a task that never delivered its result (or anything thrown on the
// way) gives the interrupted error, and what was thrown is logged, since the caller sees only that.
template <typename Result, typename Start>
Result startAndWait(Start start, const char* interrupted)
{
    try {
        return start().get();
    } catch (const std::exception& error) {
        LOG_PROPERTIES(WARNING) << format("{} - task terminated ({})", interrupted, error.what());
    } catch (...) {
        LOG_PROPERTIES(WARNING) << format("{} - task terminated (unknown exception)", interrupted);
    }
    return Result::createError(interrupted, "task terminated");
}

} // namespace

template <typename T>
std::future<ValueResult<std::vector<T>>> Properties::PropertiesTransaction::readDataSimple(
    std::uint32_t address, std::uint64_t count, const ProgressController& cancel) const
{
    return startRead<T>(data_->properties, address, count, std::nullopt, cancel);
}

template <typename T>
std::future<ValueResult<std::vector<T>>> Properties::PropertiesTransaction::readDataWithProgress(
    std::uint32_t address, std::uint64_t count, ProgressController progress) const
{
    return startRead<T>(data_->properties, address, count, std::move(progress));
}

template <typename T>
std::future<VoidResult> Properties::PropertiesTransaction::writeDataSimple(std::span<const T> data,
                                                                           std::uint32_t address) const
{
    return startWrite<T>(data_->properties, data, address, std::nullopt);
}

template <typename T>
std::future<VoidResult> Properties::PropertiesTransaction::writeDataWithProgress(std::span<const T> data,
                                                                                 std::uint32_t address,
                                                                                 ProgressController progress) const
{
    return startWrite<T>(data_->properties, data, address, std::move(progress));
}

template <typename T>
ValueResult<std::vector<T>> Properties::ConnectionExclusiveTransaction::readDataSimpleAndWait(
    std::uint32_t address, std::uint64_t count, const ProgressController& cancel) const
{
    return startAndWait<ValueResult<std::vector<T>>>(
        [&] { return transaction_.readDataSimple<T>(address, count, cancel); }, "Reading interrupted");
}

template <typename T>
ValueResult<std::vector<T>> Properties::ConnectionExclusiveTransaction::readDataWithProgressAndWait(
    std::uint32_t address, std::uint64_t count, ProgressController progress) const
{
    return startAndWait<ValueResult<std::vector<T>>>(
        [&] { return transaction_.readDataWithProgress<T>(address, count, progress); }, "Reading interrupted");
}

// The waiting writes lend the device the caller's bytes: the caller is blocked until the task is done
// with them.
template <typename T>
VoidResult Properties::ConnectionExclusiveTransaction::writeDataSimpleAndWait(std::span<const T> data,
                                                                              std::uint32_t address) const
{
    return startAndWait<VoidResult>(
        [&] { return startWrite<T>(transaction_.data_->properties, data, address, std::nullopt, WriteBuffer::CALLERS); },
        "Writing interrupted");
}

template <typename T>
VoidResult Properties::ConnectionExclusiveTransaction::writeDataWithProgressAndWait(std::span<const T> data,
                                                                                    std::uint32_t address,
                                                                                    ProgressController progress) const
{
    return startAndWait<VoidResult>(
        [&] {
            return startWrite<T>(transaction_.data_->properties, data, address, std::move(progress),
                                 WriteBuffer::CALLERS);
        },
        "Writing interrupted");
}

// The element types the system uses.
template std::future<ValueResult<std::vector<std::uint8_t>>>
Properties::PropertiesTransaction::readDataSimple<std::uint8_t>(std::uint32_t, std::uint64_t,
                                                        const ProgressController&) const;
template std::future<ValueResult<std::vector<std::uint32_t>>>
Properties::PropertiesTransaction::readDataSimple<std::uint32_t>(std::uint32_t, std::uint64_t,
                                                        const ProgressController&) const;
template std::future<ValueResult<std::vector<std::uint8_t>>>
Properties::PropertiesTransaction::readDataWithProgress<std::uint8_t>(std::uint32_t, std::uint64_t,
                                                                      ProgressController) const;
template std::future<ValueResult<std::vector<std::uint16_t>>>
Properties::PropertiesTransaction::readDataWithProgress<std::uint16_t>(std::uint32_t, std::uint64_t,
                                                                       ProgressController) const;
template std::future<VoidResult>
Properties::PropertiesTransaction::writeDataSimple<std::uint8_t>(std::span<const std::uint8_t>, std::uint32_t) const;
template std::future<VoidResult>
Properties::PropertiesTransaction::writeDataSimple<std::uint32_t>(std::span<const std::uint32_t>, std::uint32_t) const;
template std::future<VoidResult>
Properties::PropertiesTransaction::writeDataWithProgress<std::uint8_t>(std::span<const std::uint8_t>, std::uint32_t,
                                                                       ProgressController) const;

template ValueResult<std::vector<std::uint8_t>>
Properties::ConnectionExclusiveTransaction::readDataSimpleAndWait<std::uint8_t>(std::uint32_t, std::uint64_t,
                                                                       const ProgressController&) const;
template ValueResult<std::vector<std::uint32_t>>
Properties::ConnectionExclusiveTransaction::readDataSimpleAndWait<std::uint32_t>(std::uint32_t, std::uint64_t,
                                                                       const ProgressController&) const;
template ValueResult<std::vector<std::uint8_t>>
Properties::ConnectionExclusiveTransaction::readDataWithProgressAndWait<std::uint8_t>(std::uint32_t, std::uint64_t,
                                                                                      ProgressController) const;
template ValueResult<std::vector<std::uint16_t>>
Properties::ConnectionExclusiveTransaction::readDataWithProgressAndWait<std::uint16_t>(std::uint32_t, std::uint64_t,
                                                                                       ProgressController) const;
template VoidResult Properties::ConnectionExclusiveTransaction::writeDataSimpleAndWait<std::uint8_t>(
    std::span<const std::uint8_t>, std::uint32_t) const;
template VoidResult Properties::ConnectionExclusiveTransaction::writeDataSimpleAndWait<std::uint32_t>(
    std::span<const std::uint32_t>, std::uint32_t) const;
template VoidResult Properties::ConnectionExclusiveTransaction::writeDataWithProgressAndWait<std::uint8_t>(
    std::span<const std::uint8_t>, std::uint32_t, ProgressController) const;

} // namespace core
