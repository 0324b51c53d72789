/*
 * Defines the device adapter's shared members. A subclass's addReadTask or addWriteTask queues a
 * task whose body is progressReadTask, progressWriteTask or its own lambda, and that body runs
 * runReadTask or runWriteTask. Those call the device and only then take the result transaction,
 * then hand off to onReadFinished or onWriteFinished, which transform, validate and store the
 * outcome. setValue transforms and validates a value and queues a write only when it differs from
 * the held one. lastWriteResult_ keeps the last write's outcome until the status stops being
 * writable.
 */
#pragma once
// Member definitions of PropertyAdapterValueDevice<T>. Included only by the files that instantiate
// the adapter templates for their value types.

#include "core/adapters/property_adapter_value_device.h"
#include "core/properties/property_adapter_value_impl.h"

namespace core {

template <typename T>
PropertyAdapterValueDevice<T>::PropertyAdapterValueDevice(PropertyId id,
                                                          const PropertyAdapterBase::StatusFunction& statusFunction,
                                                          const Properties::AdapterTaskCreator& taskCreator,
                                                          const connection::AddressRanges& addressRanges,
                                                          const ValueTransform& valueTransform)
    : PropertyAdapterValue<T>(id, statusFunction), taskCreator_(taskCreator), addressRanges_(addressRanges),
      valueTransform_(valueTransform)
{
    // Connected before anyone else can reach the adapter, so the reset has happened when the property
    // set's own handlers see the same status change. A write outcome is only news while the property
    // can be written.
    this->statusChanged.connect([this](unsigned long long, PropertyAdapterBase::Status status) {
        // For example, a write error seen before the property turns read-only is cleared, so the
        // next writable period starts from Ok.
        if (!PropertyAdapterBase::isWritableStatus(status)) {
            lastWriteResult_ = VoidResult::createOk();
        }
    });
}

template <typename T>
void PropertyAdapterValueDevice<T>::forceRead(const Transaction& transaction)
{
    if (!this->isReadable(transaction)) {
        return;
    }
    addReadTask();
    this->requestDependencyValues(transaction);
}

template <typename T>
VoidResult PropertyAdapterValueDevice<T>::getLastWriteResult() const
{
    return lastWriteResult_;
}

template <typename T>
connection::AddressRanges PropertyAdapterValueDevice<T>::getAddressRanges() const
{
    return addressRanges_;
}

template <typename T>
VoidResult PropertyAdapterValueDevice<T>::setValue(const T& value, const Transaction& transaction)
{
    if (!this->isWritable(transaction)) {
        return this->notWritableError();
    }
    // The transform runs before validation and before the comparison below, so both see the value
    // that would really be sent.
    const T candidate = valueTransform_ ? valueTransform_(value, transaction) : value;
    const RankedValidationResult verdict = this->validateValue(candidate, transaction);
    if (!verdict.isAcceptable()) {
        return VoidResult::createError(verdict.getMessage(), verdict.getDetail(), verdict.getSpecificInfo());
    }
    // Compared in place, so a large held value is not copied for it.
    const auto* held = dynamic_cast<const PropertyValue<T>*>(transaction.getValue(this->getPropertyId()));
    // A write is skipped only for a held Ok value equal to the candidate. For example, a held 5
    // and a candidate 5 return Ok with no task, while an absent or failed held value always queues
    // one.
    if (held != nullptr && held->getValue() && held->getValue()->isOk() && held->getValue()->value() == candidate) {
        return VoidResult::createOk();
    }
    addWriteTask(candidate, transaction);
    return VoidResult::createOk();
}

template <typename T>
void PropertyAdapterValueDevice<T>::onReadFinished(const ValueResult<T>& result, const Transaction& transaction)
{
    // A result that arrives once the property is no longer readable is dropped: nothing is
    // reported or stored.
    if (!this->isReadable(transaction)) {
        return;
    }
    // Only Ok results are transformed and validated; an error result is passed on as it is.
    const ValueResult<T> received = result.isOk() ? transformAndValidate(result.value(), transaction) : result;
    this->valueReceived(OptionalResult<T>(received), transaction);
    storeIfChanged(received, transaction);
}

template <typename T>
void PropertyAdapterValueDevice<T>::onWriteFinished(const VoidResult& writeResult, const OptionalResult<T>& outcome,
                                                    const Transaction& transaction)
{
    // Before the outcome is kept: what it sets off may change this property's status.
    onWriteEnded(writeResult, transaction);
    // With no outcome, meaning a failed write and no reader, nothing is stored and the property
    // keeps whatever addWriteTask left, including an invalidated value.
    if (outcome && this->isReadable(transaction)) {
        // The written value went to the core as it is; a value read back after a failure comes from
        // the core and is made ready like any read value.
        if (writeResult.isOk() || !outcome->isOk()) {
            storeIfChanged(*outcome, transaction);
        } else {
            storeIfChanged(transformAndValidate(outcome->value(), transaction), transaction);
        }
    }
    // Set after the outcome is stored. The writeFinished signal gets an empty message on success
    // and the write's message otherwise.
    lastWriteResult_ = writeResult;
    this->writeFinished(this->getPropertyId().getIndex(), writeResult.isOk() ? std::string() : writeResult.getMessage(),
                        writeResult.getDetail());
}

template <typename T>
void PropertyAdapterValueDevice<T>::onWriteEnded(const VoidResult& /*writeResult*/,
                                                 const Transaction& /*transaction*/)
{
}

template <typename T>
ValueResult<T> PropertyAdapterValueDevice<T>::transformAndValidate(const T& value, const Transaction& transaction)
{
    ValueResult<T> result = valueTransform_ ? ValueResult<T>(valueTransform_(value, transaction)) : ValueResult<T>(value);
    const VoidResult check = this->checkValueValidator(result.value(), transaction);
    // A validator rejection turns into an error result of type T, which is then stored like any
    // failed read.
    if (!check.isOk()) {
        return errorAs<T>(check);
    }
    return result;
}

template <typename T>
VoidResult PropertyAdapterValueDevice<T>::runReadTask(const std::function<ValueResult<T>()>& read,
                                                      const ResultFactory& resultTransaction)
{
    const ValueResult<T> result = read();
    // The result transaction is taken only after the device call has returned, so the completion
    // handler sees the property values as they stand at that point.
    const Properties::TaskResultTransaction done = resultTransaction();
    onReadFinished(result, done.getValuesTransaction());
    return result.toVoidResult();
}

template <typename T>
VoidResult PropertyAdapterValueDevice<T>::runWriteTask(const T& value, const std::function<VoidResult(const T&)>& write,
                                                       const std::function<ValueResult<T>()>& readBack,
                                                       const ResultFactory& resultTransaction)
{
    const VoidResult written = write(value);
    OptionalResult<T> outcome;
    // On success the written value itself is the outcome, with no read-back. On failure the core
    // is read again only when a read-back exists.
    if (written.isOk()) {
        outcome = ValueResult<T>(value);
    } else if (readBack) {
        outcome = readBack();
    }
    const Properties::TaskResultTransaction done = resultTransaction();
    onWriteFinished(written, outcome, done.getValuesTransaction());
    return written;
}

template <typename T>
Properties::AdapterTaskCreator::ProgressFunction PropertyAdapterValueDevice<T>::progressReadTask(
    const ProgressReader& reader)
{
    // The shared pointer keeps the adapter alive until the task runs, and with it the reader
    // member whose address the lambda holds.
    auto self = std::static_pointer_cast<PropertyAdapterValueDevice>(this->shared_from_this());
    return [self, read = &reader](connection::IDeviceInterface* device, ProgressController progress,
                                  const ResultFactory& done) {
        return self->runReadTask([&] { return (*read)(device, progress); }, done);
    };
}

template <typename T>
Properties::AdapterTaskCreator::ProgressFunction PropertyAdapterValueDevice<T>::progressWriteTask(
    const T& value, const ProgressReader& reader, const ProgressWriter& writer)
{
    auto self = std::static_pointer_cast<PropertyAdapterValueDevice>(this->shared_from_this());
    return [self, value, read = &reader, write = &writer](connection::IDeviceInterface* device,
                                                          ProgressController progress, const ResultFactory& done) {
        std::function<ValueResult<T>()> readBack;
        // An empty reader leaves readBack empty, so runWriteTask then reports a failed write
        // without an outcome.
        if (*read) {
            readBack = [&] { return (*read)(device, progress); };
        }
        return self->runWriteTask(
            value, [&](const T& written) { return (*write)(device, written, progress); }, readBack, done);
    };
}

template <typename T>
void PropertyAdapterValueDevice<T>::storeIfChanged(const ValueResult<T>& result, const Transaction& transaction)
{
    // The value is stored only when the transaction holds a PropertyValue<T> for this property;
    // otherwise the result is silently not kept.
    if (auto* value = dynamic_cast<PropertyValue<T>*>(transaction.getValue(this->getPropertyId()))) {
        value->setValue(result);
    }
}

} // namespace core
