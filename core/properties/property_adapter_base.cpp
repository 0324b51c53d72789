/*
 * Implements the status logic shared by all property adapters. The status function gives a device
 * status, and an optional constraint over other values narrows it. The store's change signal
 * re-applies the constraint whenever a source property changes. getStatus lets those sources read
 * first, so its answer is current. Missing values that attached validators watch are requested
 * through valueRequested.
 */
#include "core/properties/property_adapter_base.h"

#include "core/base/format.h"

namespace core {

namespace {

using Status = PropertyAdapterBase::Status;

// The rights of the device status that the constraint also grants; a constraint outside 1..3 grants none.
Status restrict(Status device, Status constraint)
{
    const auto bits = static_cast<std::uint32_t>(constraint);
    if (bits < 1 || bits > 3) {
        return Status::NONE;
    }
    // Example: device READ_WRITE (3) with constraint READ (1) gives 3 & 1 & 3 = 1, READ; device
    // READ (1) with constraint WRITE (2) gives 0, NONE.
    return static_cast<Status>(static_cast<std::uint32_t>(device) & bits & 3U);
}

} // namespace

PropertyAdapterBase::PropertyAdapterBase(PropertyId id, const StatusFunction& statusFunction)
    : id_(id), statusFunction_(statusFunction)
{
}

connection::AddressRanges PropertyAdapterBase::getAddressRanges() const
{
    return {};
}

std::string PropertyAdapterBase::getDeviceFilePath() const
{
    return {};
}

std::set<PropertyId> PropertyAdapterBase::getSourcePropertyIds() const
{
    return {};
}

void PropertyAdapterBase::setStatus(Status status, const Transaction& transaction)
{
    // An unchanged status raises no signal and leaves the held value alone.
    if (status == status_) {
        return;
    }
    status_ = status;
    // The held value is dropped before statusChanged is raised.
    if (!isReadableStatus(status)) {
        transaction.invalidateValue(id_);
    }
    statusChanged(id_.getIndex(), status_);
}

Status PropertyAdapterBase::getStatus(const Transaction& transaction)
{
    // A source's read may raise valueChanged, which reaches applyStatus through the constraint
    // connection and updates status_ before it is returned here.
    for (const std::shared_ptr<PropertyAdapterBase>& source : constraintSources_) {
        source->readIfNeeded(transaction);
    }
    return status_;
}

bool PropertyAdapterBase::isAvailableFor(const std::optional<DeviceType>& deviceType) const
{
    return statusFunction_ && statusFunction_(deviceType) != Status::NONE;
}

void PropertyAdapterBase::updateStatus(const std::optional<DeviceType>& deviceType, const Transaction& transaction)
{
    if (!statusFunction_) {
        return;
    }
    // Kept apart from the constraint so applyStatus can narrow it again whenever a source value
    // changes.
    deviceStatus_ = statusFunction_(deviceType);
    applyStatus(transaction);
}

void PropertyAdapterBase::applyStatus(const Transaction& transaction)
{
    const Status effective = constraint_ ? restrict(deviceStatus_, constraint_(transaction)) : deviceStatus_;
    setStatus(effective, transaction);
}

void PropertyAdapterBase::setStatusConstraintByValuesFunction(
    const StatusConstraint& constraint, const std::vector<std::shared_ptr<PropertyAdapterBase>>& sources,
    PropertyValues* values)
{
    constraint_ = constraint;
    constraintSources_ = sources;
    std::set<unsigned long long> sourceNumbers;
    for (const std::shared_ptr<PropertyAdapterBase>& source : sources) {
        sourceNumbers.insert(source->getPropertyId().getIndex());
    }
    // values must not be null; assigning to the scoped connection disconnects any earlier
    // constraint listener, and destroying the adapter disconnects the one that captures this.
    constraintConnection_ = values->valueChanged.connect(
        [this, sourceNumbers](unsigned long long number, const Transaction& transaction) {
            if (sourceNumbers.contains(number)) {
                applyStatus(transaction);
            }
        });
}

VoidResult PropertyAdapterBase::notWritableError() const
{
    return VoidResult::createError("Unable to write!", format("adapter in non-writable mode - property: {}", id_.getName()));
}

std::string PropertyAdapterBase::getValueAsString(const Transaction& transaction)
{
    readIfNeeded(transaction);
    return transaction.getValueAsString(id_);
}

void PropertyAdapterBase::addDependencyValidator(std::shared_ptr<PropertyDependencyValidator> validator)
{
    validators_.push_back(validator);
    for (const PropertyId watched : validator->getPropertyIds()) {
        if (watched != id_) {
            dependencyIds_.insert(watched);
        }
    }
}

void PropertyAdapterBase::requestDependencyValues(const Transaction& transaction)
{
    for (const std::shared_ptr<PropertyDependencyValidator>& validator : validators_) {
        // An identifier watched by two validators may be requested twice in one call.
        requestValues(validator->getPropertyIds(), transaction);
    }
}

void PropertyAdapterBase::requestValues(const std::set<PropertyId>& ids, const Transaction& transaction)
{
    for (const PropertyId id : ids) {
        // The adapter's own value and values already held are skipped.
        if (id != id_ && !transaction.hasValue(id)) {
            valueRequested(id.getIndex());
        }
    }
}

} // namespace core
