#pragma once
// The base of every property adapter: the object that knows, for one identifier, how its value is
// obtained and written and whether the connected device allows reading or writing it. It holds the
// access status (from the device type, narrowed by an optional constraint on other values), the
// attached dependency validators and the signals through which the property set hears of status
// changes, finished writes and values the adapter needs. The property set owns its adapters and
// calls them only inside its transactions, and always holds them through shared pointers made with
// std::make_shared: a device task keeps its adapter alive until it has run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "core/types/address_range.h"
#include "core/types/device_type.h"
#include "core/properties/property_dependency_validator.h"
#include "core/types/property_id.h"
#include "core/properties/property_values.h"
#include "core/properties/ranked_validation_result.h"
#include "core/base/result.h"

namespace core {

class PropertyAdapterBase : public std::enable_shared_from_this<PropertyAdapterBase> {
public:
    // Read as two rights: bit 0 readable, bit 1 writable.
    enum class Status : std::uint32_t {
        NONE = 0,
        READ = 1,
        WRITE = 2,
        READ_WRITE = 3,
    };

    using StatusFunction = std::function<Status(const std::optional<DeviceType>&)>;
    using StatusConstraint = std::function<Status(const PropertyValues::Transaction&)>;
    using Transaction = PropertyValues::Transaction;

    // An empty status function makes the adapter permanently unavailable.
    PropertyAdapterBase(PropertyId id, const StatusFunction& statusFunction);
    virtual ~PropertyAdapterBase() = default;
    PropertyAdapterBase(const PropertyAdapterBase&) = delete;
    PropertyAdapterBase& operator=(const PropertyAdapterBase&) = delete;

    // (identifier number, new status)
    boost::signals2::signal<void(unsigned long long, Status)> statusChanged;
    // (identifier number, message, detail) of a finished write; an empty message means success.
    boost::signals2::signal<void(unsigned long long, const std::string&, const std::string&)> writeFinished;
    // (number of another property whose value this adapter needs)
    boost::signals2::signal<void(unsigned long long)> valueRequested;

    // The value type of the adapter.
    virtual const std::type_info& valueType() const = 0;
    // Starts a read when readable and nothing, or a retryable device error, is held.
    virtual void readIfNeeded(const Transaction& transaction) = 0;
    // Starts a read when readable and a value or an error is held.
    virtual void rereadIfPresent(const Transaction& transaction) = 0;
    // Starts a read when readable and asks for the values the attached validators need.
    virtual void forceRead(const Transaction& transaction) = 0;
    // Writes the other adapter's value (same value type) as this adapter's value.
    virtual VoidResult assignFrom(PropertyAdapterBase& other, const Transaction& transaction) = 0;
    // Validates the value held for the identifier, with every attached validator.
    virtual RankedValidationResult validateInTransaction(PropertyId id, const Transaction& transaction) = 0;
    virtual VoidResult getLastWriteResult() const = 0;
    // The device addresses behind the value; none for file and derived values.
    virtual connection::AddressRanges getAddressRanges() const;
    // The path of the core's file that holds the value; empty for values in device memory and for
    // derived values.
    virtual std::string getDeviceFilePath() const;
    // The identifiers the value is computed from; none for device values.
    virtual std::set<PropertyId> getSourcePropertyIds() const;
    // Stores a changed status; losing readability drops the held value in the same transaction.
    virtual void setStatus(Status status, const Transaction& transaction);

    PropertyId getPropertyId() const { return id_; }

    // Lets every constraint source read its value if needed (which recomputes the status through the
    // constraint), then answers the stored status.
    Status getStatus(const Transaction& transaction);
    bool isReadable(const Transaction& transaction) { return isReadableStatus(getStatus(transaction)); }
    bool isWritable(const Transaction& transaction) { return isWritableStatus(getStatus(transaction)); }
    static bool isReadableStatus(Status status) { return status == Status::READ || status == Status::READ_WRITE; }
    static bool isWritableStatus(Status status) { return status == Status::WRITE || status == Status::READ_WRITE; }
    // The status function is set and gives a status other than NONE for the device type.
    bool isAvailableFor(const std::optional<DeviceType>& deviceType) const;

    // Recomputes the status for a new device type; nothing happens without a status function.
    void updateStatus(const std::optional<DeviceType>& deviceType, const Transaction& transaction);
    // Combines the device status with the constraint and stores the result.
    void applyStatus(const Transaction& transaction);
    // Replaces the constraint; the status follows at the next device-type change or source value change.
    void setStatusConstraintByValuesFunction(const StatusConstraint& constraint,
                                             const std::vector<std::shared_ptr<PropertyAdapterBase>>& sources,
                                             PropertyValues* values);

    // readIfNeeded, then the held value as text.
    std::string getValueAsString(const Transaction& transaction);

    void addDependencyValidator(std::shared_ptr<PropertyDependencyValidator> validator);
    const std::vector<std::shared_ptr<PropertyDependencyValidator>>& getDependencyValidators() const
    {
        return validators_;
    }
    // Asks, through valueRequested, for every value an attached validator watches (other than this
    // adapter's own) that the transaction does not hold.
    void requestDependencyValues(const Transaction& transaction);
    // The same for the given identifiers: a check that needs them reads them on demand before it
    // decides.
    void requestValues(const std::set<PropertyId>& ids, const Transaction& transaction);

    void addDependent(PropertyId id) { dependents_.insert(id); }
    void removeDependent(PropertyId id) { dependents_.erase(id); }

protected:
    // "Unable to write!" naming the property: the refusal of every write while not writable.
    VoidResult notWritableError() const;

private:
    const PropertyId id_;
    const StatusFunction statusFunction_;
    Status deviceStatus_ = Status::NONE;
    StatusConstraint constraint_;
    std::vector<std::shared_ptr<PropertyAdapterBase>> constraintSources_;
    Status status_ = Status::NONE;
    std::vector<std::shared_ptr<PropertyDependencyValidator>> validators_;
    std::set<PropertyId> dependencyIds_;
    std::set<PropertyId> dependents_;
    // Disconnected when replaced and when the adapter goes.
    boost::signals2::scoped_connection constraintConnection_;
};

} // namespace core
