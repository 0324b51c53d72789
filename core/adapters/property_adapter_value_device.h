#pragma once
// An adapter whose value lives on the core and is read and written through device tasks of its
// property set. It holds the address ranges the tasks carry, an optional value transform (applied to
// a value before it is written and to values coming back from the core) and the outcome of its last
// write. The concrete classes say how a task reaches the core (plain or progress-reporting reader and
// writer, a file of the core); this class decides when a task is started and what its completion
// stores. Created with std::make_shared by a model property set, which owns it.
//
// Member definitions: property_adapter_value_device_impl.h, compiled per value type in the
// value-type instance files.

#include <functional>

#include "core/base/progress_controller.h"
#include "core/connection/device_interface.h"
#include "core/properties/properties.h"
#include "core/properties/property_adapter_value.h"
#include "core/types/address_range.h"

namespace core {

template <typename T>
class PropertyAdapterValueDevice : public PropertyAdapterValue<T> {
public:
    using Transaction = PropertyValues::Transaction;
    // Maps a value to the one used; it may look at other values of the transaction and cannot fail.
    using ValueTransform = std::function<T(const T&, const Transaction&)>;
    // The reader and writer of adapters whose transfers report progress and can be cancelled.
    using ProgressReader = std::function<ValueResult<T>(connection::IDeviceInterface*, ProgressController)>;
    using ProgressWriter = std::function<VoidResult(connection::IDeviceInterface*, const T&, ProgressController)>;

    // Reads when readable, then asks for the values the attached validators need; nothing at all
    // otherwise.
    void forceRead(const Transaction& transaction) override;
    // Success until a write has finished; the outcome of the last finished write after that, until
    // the status stops being writable.
    VoidResult getLastWriteResult() const override;
    connection::AddressRanges getAddressRanges() const override;
    // Refuses while not writable; transforms, then validates the value (a tolerated verdict passes);
    // starts no write when the property already holds an equal value.
    VoidResult setValue(const T& value, const Transaction& transaction) override;

    // The completion of a read task: when readable, a good value is transformed and checked, the
    // result shown to valueReceived and stored if it differs from what is held. Nothing happens when
    // the adapter is not readable.
    void onReadFinished(const ValueResult<T>& result, const Transaction& transaction);
    // The completion of a write task. `outcome` is what is known of the value on the core after the
    // write: the written value after a successful write, what a read-back gave after a failed one, and
    // nothing when a failed write was not read back (the held result then stays as it is). The write
    // and its result are first handed to onWriteEnded. When readable the outcome is stored, a read-back value
    // transformed and checked first. The write's own result always becomes the last write result and
    // is announced through writeFinished.
    void onWriteFinished(const VoidResult& writeResult, const OptionalResult<T>& outcome,
                         const Transaction& transaction);
    // A value from the core made ready for storing: transformed, then judged by the value object's own
    // validator alone, whose error replaces it.
    ValueResult<T> transformAndValidate(const T& value, const Transaction& transaction);

protected:
    PropertyAdapterValueDevice(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                               const Properties::AdapterTaskCreator& taskCreator,
                               const connection::AddressRanges& addressRanges,
                               const ValueTransform& valueTransform);

    // Start one read task, or one write task of the value.
    virtual void addReadTask() = 0;
    virtual void addWriteTask(const T& value, const Transaction& transaction) = 0;
    // Called first by the completion of every write, with its result; nothing by default.
    virtual void onWriteEnded(const VoidResult& writeResult, const Transaction& transaction);

    const Properties::AdapterTaskCreator& getTaskCreator() const { return taskCreator_; }

    // The bodies of every device task of the family. The device is accessed first and only then is
    // the task's result transaction taken, so a queued task holds no lock of the property set while it
    // talks to the core. A read hands its result to onReadFinished and returns it. A write reads back
    // after a failure when `readBack` is given, hands the outcome to onWriteFinished and returns the
    // write's own result, never the read-back's.
    using ResultFactory = Properties::AdapterTaskCreator::ResultFactory;
    VoidResult runReadTask(const std::function<ValueResult<T>()>& read, const ResultFactory& resultTransaction);
    VoidResult runWriteTask(const T& value, const std::function<VoidResult(const T&)>& write,
                            const std::function<ValueResult<T>()>& readBack, const ResultFactory& resultTransaction);
    // Task functions for a reader and writer that report progress. The adapter is kept alive by the
    // task, and with it the reader and writer, which therefore are not copied. An empty reader makes
    // a failed write go without read-back; an empty function called raises std::bad_function_call.
    Properties::AdapterTaskCreator::ProgressFunction progressReadTask(const ProgressReader& reader);
    Properties::AdapterTaskCreator::ProgressFunction progressWriteTask(const T& value, const ProgressReader& reader,
                                                                       const ProgressWriter& writer);

private:
    void storeIfChanged(const ValueResult<T>& result, const Transaction& transaction);

    const Properties::AdapterTaskCreator taskCreator_;
    const connection::AddressRanges addressRanges_;
    const ValueTransform valueTransform_;
    VoidResult lastWriteResult_ = VoidResult::createOk();
};

} // namespace core
