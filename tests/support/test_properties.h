#pragma once
// A property set for tests over a MemoryDevice, and a small value adapter for it. The adapter reads
// and writes its value through a reader and a writer function, counts its reads and writes without
// the checks or the read-back of the device adapters.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "core/connection/result_device_info.h"
#include "core/properties/properties.h"
#include "support/memory_device.h"

namespace testing_support {

using Status = core::PropertyAdapterBase::Status;

// A status function that gives the same status for every device type, also for none.
core::PropertyAdapterBase::StatusFunction statusForAll(Status status);

template <typename T>
class TestAdapter : public core::PropertyAdapterValue<T> {
public:
    using Transaction = core::PropertyValues::Transaction;
    using Reader = std::function<core::ValueResult<T>(core::connection::IDeviceInterface*)>;
    using Writer = std::function<core::VoidResult(core::connection::IDeviceInterface*, const T&)>;

    TestAdapter(core::PropertyId id, const core::PropertyAdapterBase::StatusFunction& status,
                core::Properties::AdapterTaskCreator taskCreator, core::connection::AddressRanges ranges, Reader reader,
                Writer writer)
        : core::PropertyAdapterValue<T>(id, status), taskCreator_(std::move(taskCreator)), ranges_(std::move(ranges)),
          reader_(std::move(reader)), writer_(std::move(writer))
    {
    }

    // Counted, then decided as every value adapter decides.
    void readIfNeeded(const Transaction& transaction) override
    {
        ++readRequests_;
        core::PropertyAdapterValue<T>::readIfNeeded(transaction);
    }

    void forceRead(const Transaction& transaction) override
    {
        if (!this->isReadable(transaction)) {
            return;
        }
        ++readsStarted_;
        this->requestDependencyValues(transaction);
        // The device is read before the result's transaction is taken, as every device task does.
        taskCreator_.createReadTask(ranges_, [this](core::connection::IDeviceInterface* device,
                                                   const core::Properties::AdapterTaskCreator::ResultFactory& factory) {
            const core::ValueResult<T> result = reader_(device);
            const core::Properties::TaskResultTransaction done = factory();
            store(done.getValuesTransaction(), result);
            return result.toVoidResult();
        });
    }

    // Adds a write task; its outcome is stored and reported through writeFinished.
    void write(const T& value)
    {
        taskCreator_.createWriteTask(ranges_, [this, value](core::connection::IDeviceInterface* device,
                                                           const core::Properties::AdapterTaskCreator::ResultFactory& factory) {
            const core::VoidResult result = writer_(device, value);
            const core::Properties::TaskResultTransaction transaction = factory();
            if (result.isOk()) {
                store(transaction.getValuesTransaction(), core::ValueResult<T>(value));
            }
            lastWriteResult_ = result;
            this->writeFinished(this->getPropertyId().getIndex(), result.isOk() ? std::string() : result.getMessage(),
                                result.getDetail());
            return result;
        });
    }

    // Writes without the checks of the device adapters.
    core::VoidResult setValue(const T& value, const Transaction&) override
    {
        write(value);
        return core::VoidResult::createOk();
    }
    core::VoidResult getLastWriteResult() const override { return lastWriteResult_; }
    core::connection::AddressRanges getAddressRanges() const override { return ranges_; }

    // Calls of readIfNeeded, and reads it started (through any entry).
    int readRequests() const { return readRequests_; }
    int readsStarted() const { return readsStarted_; }

private:
    void store(const Transaction& transaction, const core::ValueResult<T>& result)
    {
        if (auto* value = dynamic_cast<core::PropertyValue<T>*>(transaction.getValue(this->getPropertyId()))) {
            value->setValue(result);
        }
    }

    const core::Properties::AdapterTaskCreator taskCreator_;
    const core::connection::AddressRanges ranges_;
    const Reader reader_;
    const Writer writer_;
    core::VoidResult lastWriteResult_ = core::VoidResult::createOk();
    std::atomic<int> readRequests_{0};
    std::atomic<int> readsStarted_{0};
};

// A TestAdapter that refuses a value its value object's validator rejects, as the device adapters do.
template <typename T>
class CheckedTestAdapter : public TestAdapter<T> {
public:
    using TestAdapter<T>::TestAdapter;

    core::VoidResult setValue(const T& value, const typename TestAdapter<T>::Transaction& transaction) override
    {
        const core::VoidResult verdict = this->checkValueValidator(value, transaction);
        return verdict.isOk() ? TestAdapter<T>::setValue(value, transaction) : verdict;
    }
};

// A dependency validator whose verdicts come from one rule; it counts how often it was asked.
class RuleValidator : public core::PropertyDependencyValidator {
public:
    using Rule = std::function<core::RankedValidationResult()>;

    RuleValidator(const std::set<core::PropertyId>& ids, const std::shared_ptr<core::PropertyValues>& values,
                  std::function<const bool&()> suspensionGetter, Rule rule)
        : PropertyDependencyValidator(ids, values, std::move(suspensionGetter)), rule_(std::move(rule))
    {
    }

    core::RankedValidationResult evaluate(core::PropertyValues::Transaction) override
    {
        ++evaluations;
        return rule_();
    }
    core::RankedValidationResult validateCandidate(core::PropertyId, const std::any&,
                                                   core::PropertyValues::Transaction) override
    {
        ++candidates;
        return rule_();
    }

    int evaluations = 0;
    int candidates = 0;

private:
    Rule rule_;
};

class TestProperties : public core::Properties {
public:
    static std::shared_ptr<TestProperties> create(std::shared_ptr<MemoryDevice> device, Mode mode = Mode::DIRECT,
                                                  std::map<core::PropertyId, core::Version> minimumVersions = {});
    // A set over another device interface (the simulated core's file system, for one); device() is then
    // not available.
    static std::shared_ptr<TestProperties> createOn(std::shared_ptr<core::connection::IDeviceInterface> device,
                                                    Mode mode = Mode::DIRECT);

    const std::map<core::PropertyId, core::Version>& getMinimumVersions() const override { return minimumVersions_; }

    // A 32-bit word at the address, shown as decimal text.
    std::shared_ptr<TestAdapter<std::uint32_t>> addWordProperty(
        core::PropertyId id, std::uint32_t address,
        const core::PropertyAdapterBase::StatusFunction& status = statusForAll(Status::READ_WRITE));
    // Three words at the address: major, minor, patch.
    std::shared_ptr<TestAdapter<core::Version>> addVersionProperty(core::PropertyId id, std::uint32_t address);

    // A property of any value type kept in a cell the test holds, standing in for the core's memory:
    // reads give the cell, writes store `stored(value)` there (the value itself without `stored`), so
    // a test can make the core keep something other than what was written. `value` is the stored
    // value object (a plain one when null), for ranges, validators and text forms; with `checked` its
    // validator refuses writes.
    template <typename T>
    std::shared_ptr<TestAdapter<T>> addCellProperty(
        core::PropertyId id, std::shared_ptr<T> cell,
        const core::PropertyAdapterBase::StatusFunction& status = statusForAll(Status::READ_WRITE),
        std::function<T(const T&)> stored = {}, std::shared_ptr<core::PropertyValue<T>> value = nullptr,
        bool checked = false)
    {
        const auto make = [checked](auto&&... arguments) -> std::shared_ptr<TestAdapter<T>> {
            if (checked) {
                return std::make_shared<CheckedTestAdapter<T>>(std::forward<decltype(arguments)>(arguments)...);
            }
            return std::make_shared<TestAdapter<T>>(std::forward<decltype(arguments)>(arguments)...);
        };
        auto adapter = make(
            id, status, taskCreator(), core::connection::AddressRanges(),
            [cell](core::connection::IDeviceInterface*) { return core::ValueResult<T>(*cell); },
            [cell, stored](core::connection::IDeviceInterface*, const T& written) {
                *cell = stored ? stored(written) : written;
                return core::VoidResult::createOk();
            });
        addValueAdapter(value ? std::move(value) : std::make_shared<core::PropertyValue<T>>(id), adapter);
        return adapter;
    }

    // Establishes the device type through a connection-state transaction, as connecting does.
    void connect(const std::optional<core::DeviceType>& deviceType);

    core::Properties::AdapterTaskCreator taskCreator() const { return core::Properties::AdapterTaskCreator(getWeakSelf()); }
    MemoryDevice& device() const { return *device_; }

    using Properties::addValueAdapter;
    using Properties::setWeakSelf;

private:
    TestProperties(std::shared_ptr<core::connection::IDeviceInterface> device, std::shared_ptr<MemoryDevice> memory,
                   Mode mode, std::map<core::PropertyId, core::Version> minimums);

    std::shared_ptr<MemoryDevice> device_;
    const std::map<core::PropertyId, core::Version> minimumVersions_;
};

} // namespace testing_support
