/*
 * Implements the facade that stands in for whichever core model is connected. The constructor
 * builds one property set per model, makes Dod640 active and subscribes to the change and
 * connection-lost signals of all three. Calls that open a transaction or wait go to the active
 * target through getActiveProperties. Calls handed a transaction are answered by the set that
 * opened it, found by findOwner, so a transaction of an inactive model still gets its own model's
 * answers. Triggers and dead-pixel writes visit activeTarget, so the concrete model type is known
 * at compile time.
 */
#include "core/targets/vuvarez_evoz_target_properties.h"

#include <stdexcept>
#include <utility>

#include "core/connection/connection_status.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/properties/dead_pixel_clean.h"

using core::DeviceType;
using core::PropertyId;

std::shared_ptr<VuvarezEvozTargetProperties> VuvarezEvozTargetProperties::create(
    Mode mode, std::shared_ptr<core::IMainThreadIndicator> mainThreadIndicator,
    core::connection::IEbusPlugin* ebusPlugin, core::connection::IDevOradiz* devOradiz)
{
    // The constructor is private, so the object is made with new and put under a shared pointer
    // before setWeakSelf, which needs that ownership to exist.
    std::shared_ptr<VuvarezEvozTargetProperties> target(
        new VuvarezEvozTargetProperties(mode, std::move(mainThreadIndicator), ebusPlugin, devOradiz));
    target->setWeakSelf(target);
    return target;
}

// The base gets a never-connected default interface, and Zoz1280 is built without the eBUS
// plug-in. activeTargetIndex and activeTarget both start on Dod640, so they agree from the first
// call.
VuvarezEvozTargetProperties::VuvarezEvozTargetProperties(Mode mode,
                                                         std::shared_ptr<core::IMainThreadIndicator> mainThreadIndicator,
                                                         core::connection::IEbusPlugin* ebusPlugin,
                                                         core::connection::IDevOradiz* devOradiz)
    : Properties(createDefaultDeviceInterface(), mode, mainThreadIndicator),
      dod640_(core::PropertiesDod640::create(mode, mainThreadIndicator, ebusPlugin, devOradiz)),
      red640A2_(core::PropertiesRed640A2::create(mode, mainThreadIndicator, ebusPlugin, devOradiz)),
      zoz1280_(core::PropertiesZoz1280::create(mode, mainThreadIndicator, devOradiz)),
      activeTargetIndex(DOD640_INDEX), activeTarget(std::in_place_index<DOD640_INDEX>, dod640_)
{
    // All three targets are subscribed, not just the active one, so a change or lost link of any
    // model reaches the facade's listeners.
    connectTargetSignals(*dod640_, dod640_->connectionLost);
    connectTargetSignals(*red640A2_, red640A2_->connectionLost);
    connectTargetSignals(*zoz1280_, zoz1280_->connectionLost);
}

VuvarezEvozTargetProperties::~VuvarezEvozTargetProperties() = default;

std::shared_ptr<core::connection::IDeviceInterface> VuvarezEvozTargetProperties::createDefaultDeviceInterface()
{
    auto status = std::make_shared<core::connection::Status>();
    auto protocol = std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
    return std::make_shared<core::DeviceInterfaceDod640>(0, protocol, core::MemorySpaceDod640(std::nullopt), status,
                                                         core::PropertiesDod640::STATUS_RANGE);
}

void VuvarezEvozTargetProperties::connectTargetSignals(core::Properties& target,
                                                       boost::signals2::signal<void()>& targetConnectionLost)
{
    // Each connection is kept in targetConnections_ so it is cut when the facade goes, since the
    // lambdas capture this.
    targetConnections_.emplace_back(
        target.changed.connect([this](const core::TransactionSummary& summary) { changed(summary); }));
    targetConnections_.emplace_back(targetConnectionLost.connect([this] { connectionLost(); }));
}

core::Properties& VuvarezEvozTargetProperties::getActiveProperties() const
{
    // Each alternative holds a shared pointer to a concrete model, and dereferencing it yields
    // that object seen as its base property set.
    return std::visit([](const auto& target) -> core::Properties& { return *target; }, activeTarget);
}

void VuvarezEvozTargetProperties::activateTargetByIndex(int index)
{
    // Maps a run-time index onto the template. For example, 1 runs activateTarget<1>, which sets
    // activeTargetIndex to 1 and puts red640A2_ in activeTarget.
    switch (index) {
    case DOD640_INDEX:
        activateTarget<DOD640_INDEX>();
        return;
    case RED640A2_INDEX:
        activateTarget<RED640A2_INDEX>();
        return;
    case ZOZ1280_INDEX:
        activateTarget<ZOZ1280_INDEX>();
        return;
    default:
        throw std::out_of_range("no target with this index");
    }
}

core::Properties* VuvarezEvozTargetProperties::findOwner(const PropertiesTransaction& transaction) const
{
    // Ownership is decided by address: the set the transaction reports is compared with each
    // target. A transaction of the facade's own base, or of any other set, gives null.
    core::Properties* owner = &transaction.getProperties();
    for (core::Properties* target : {static_cast<core::Properties*>(dod640_.get()),
                                     static_cast<core::Properties*>(red640A2_.get()),
                                     static_cast<core::Properties*>(zoz1280_.get())}) {
        if (target == owner) {
            return target;
        }
    }
    return nullptr;
}

// ---- Forwarded to the active target ----

core::Properties::PropertiesTransaction VuvarezEvozTargetProperties::createTransaction()
{
    return getActiveProperties().createTransaction();
}

std::optional<core::Properties::PropertiesTransaction> VuvarezEvozTargetProperties::tryCreateTransaction(
    core::DurationNs timeout)
{
    return getActiveProperties().tryCreateTransaction(timeout);
}

core::Properties::ConnectionExclusiveTransaction VuvarezEvozTargetProperties::createConnectionExclusiveTransaction(
    bool cancelTasks)
{
    return getActiveProperties().createConnectionExclusiveTransaction(cancelTasks);
}

core::VoidResult VuvarezEvozTargetProperties::waitForProperties(const std::set<PropertyId>& ids,
                                                                core::DurationNs timeout)
{
    return getActiveProperties().waitForProperties(ids, timeout);
}

const std::shared_ptr<core::ProgressNotifier>& VuvarezEvozTargetProperties::getProgressNotifier()
{
    return getActiveProperties().getProgressNotifier();
}

void VuvarezEvozTargetProperties::readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                                         std::optional<PropertiesTransaction>& transaction)
{
    core::Properties& active = getActiveProperties();
    // A transaction held on another set, such as one opened before the active model changed, is
    // released before a new one is opened on the active target.
    if (transaction && &transaction->getProperties() != &active) {
        transaction.reset();
    }
    if (!transaction) {
        transaction = active.createTransaction();
    }
    active.readPropertiesIfNeeded(ids, transaction);
}

// ---- Answered by the owner of the transaction ----

const std::optional<DeviceType>& VuvarezEvozTargetProperties::getDeviceType(const PropertiesTransaction& transaction)
{
    // A function-local static keeps the returned reference valid after return when no target owns
    // the transaction.
    static const std::optional<DeviceType> none;
    core::Properties* owner = findOwner(transaction);
    return owner ? owner->getDeviceType(transaction) : none;
}

std::vector<core::connection::GenericMemoryDescriptor> VuvarezEvozTargetProperties::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    core::Properties* owner = findOwner(transaction);
    return owner ? owner->getMemoryDescriptors(transaction) : std::vector<core::connection::GenericMemoryDescriptor>{};
}

const std::vector<PropertyId>& VuvarezEvozTargetProperties::getConnectionRefreshIds(
    const PropertiesTransaction& transaction)
{
    static const std::vector<PropertyId> none;
    core::Properties* owner = findOwner(transaction);
    return owner ? owner->getConnectionRefreshIds(transaction) : none;
}

void VuvarezEvozTargetProperties::setConnectionRefreshIds(const std::vector<PropertyId>& ids,
                                                          const PropertiesTransaction& transaction)
{
    // A transaction of none of the three targets leaves every list unchanged.
    if (!findOwner(transaction)) {
        return;
    }
    // The owning target writes through the caller's transaction, and each other target opens one
    // of its own, released at the end of that iteration. With a Red640A2 transaction, Dod640 and
    // Zoz1280 each open their own, and all three end with the same ids.
    for (core::Properties* target : {static_cast<core::Properties*>(dod640_.get()),
                                     static_cast<core::Properties*>(red640A2_.get()),
                                     static_cast<core::Properties*>(zoz1280_.get())}) {
        if (&transaction.getProperties() == target) {
            target->setConnectionRefreshIds(ids, transaction);
        } else {
            const PropertiesTransaction own = target->createTransaction();
            target->setConnectionRefreshIds(ids, own);
        }
    }
}

const std::map<PropertyId, core::Version>& VuvarezEvozTargetProperties::getMinimumVersions() const
{
    static const std::map<PropertyId, core::Version> none;
    return none;
}

// ---- Triggers of the active model ----

core::VoidResult VuvarezEvozTargetProperties::activateCommonTrigger(core::CommonTrigger::Item item, bool cancelTasks,
                                                                   core::ProgressController progress)
{
    // The sub-task is made before the visit and captured by reference, so one task serves
    // whichever model is active.
    const core::ProgressController task = progress.createSubTask("Activating trigger...", true);
    return std::visit(
        [&](const auto& target) {
            // The exclusive transaction lives until the lambda returns, so the link stays held for
            // the whole call to activateCommonTrigger.
            const ConnectionExclusiveTransaction transaction = target->createConnectionExclusiveTransaction(cancelTasks);
            return target->activateCommonTrigger(transaction, item, task);
        },
        activeTarget);
}

bool VuvarezEvozTargetProperties::supportsCommonTrigger(core::CommonTrigger::Item item) const
{
    return std::visit([&](const auto& target) { return target->supportsCommonTrigger(item); }, activeTarget);
}

namespace {

// Generic over the concrete model and the list type. The adapter is found only when List matches
// the property's value type; otherwise the clean step is skipped and only the write runs.
template <typename Model, typename List>
core::VoidResult writeDeadPixelListOn(Model& model, PropertyId id, const List& list, bool confirm)
{
    const core::Properties::ConnectionExclusiveTransaction exclusive = model.createConnectionExclusiveTransaction(false);
    const core::Properties::PropertiesTransaction& transaction = exclusive.getPropertiesTransaction();
    // Ids without a clean trigger yield none, and their lists are simply written.
    const std::optional<core::CommonTrigger::Item> clean = core::cleanTriggerOf(id);
    auto* adapter = dynamic_cast<core::PropertyAdapterValue<List>*>(transaction.getAdapter(id));
    // The clean runs only when all four conditions hold: a trigger exists for the id, the model
    // has it, the property's adapter takes this list type, and the property is writable now.
    if (clean && model.supportsCommonTrigger(*clean) && adapter != nullptr && transaction.isPropertyWritable(id)) {
        // The trigger empties the core's list at once, so whatever the write would refuse (the value's
        // own check, the model's limits, the dependency validators) is asked before it fires.
        const core::RankedValidationResult verdict = adapter->validateValue(list, transaction.getValuesTransaction());
        if (!verdict.isAcceptable()) {
            return core::VoidResult::createError(verdict.getMessage(), verdict.getDetail(), verdict.getSpecificInfo());
        }
        // The trigger uses the same exclusive transaction as the write that follows. If it fails,
        // nothing is written.
        const core::VoidResult cleaned = model.activateCommonTrigger(exclusive, *clean);
        if (!cleaned.isOk()) {
            return cleaned;
        }
    }
    if (confirm) {
        return exclusive.setValueAndConfirm(id, list);
    }
    // The exclusive transaction runs the write at once, so its outcome is known here.
    const core::VoidResult accepted = transaction.setValue(id, list);
    // A refused setValue is returned as it is; an accepted one is reported by the result of the
    // last write of that id.
    return accepted.isOk() ? transaction.getLastWriteResult(id) : accepted;
}

} // namespace

core::VoidResult VuvarezEvozTargetProperties::writeDeadPixelList(PropertyId id, const core::DeadPixels& list,
                                                                 bool confirm)
{
    // Both overloads dispatch the same way, and the template is instantiated for each model with
    // the overload's list type.
    return std::visit([&](const auto& target) { return writeDeadPixelListOn(*target, id, list, confirm); },
                      activeTarget);
}

core::VoidResult VuvarezEvozTargetProperties::writeDeadPixelList(PropertyId id,
                                                                 const std::vector<core::PixelCoordinates>& list,
                                                                 bool confirm)
{
    return std::visit([&](const auto& target) { return writeDeadPixelListOn(*target, id, list, confirm); },
                      activeTarget);
}

bool VuvarezEvozTargetProperties::supportsResetTrigger(core::ResetTrigger::Item item) const
{
    return std::visit([&](const auto& target) { return target->supportsResetTrigger(item); }, activeTarget);
}
