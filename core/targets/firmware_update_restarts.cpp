#include "core/targets/firmware_update_restarts.h"

#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/properties/trigger_resolution.h"

namespace core {

namespace {

using ExclusiveTransaction = Properties::ConnectionExclusiveTransaction;
using ConnectionState = std::shared_ptr<Properties::ConnectionStateTransactionData>;

constexpr DurationNs REATTACH_DEADLINE = milliseconds(10'000);
constexpr DurationNs REATTACH_PAUSE = milliseconds(250);

// Attaches the link again until the core identifies itself or the deadline passes.
template <typename Attach>
VoidResult reattach(const std::shared_ptr<connection::IDataLinkInterface>& link, const Attach& attach)
{
    if (!link) {
        return VoidResult::createError("Unable to reconnect!", "");
    }
    const Timeout deadline(REATTACH_DEADLINE);
    for (;;) {
        if (attach(link).isOk()) {
            return VoidResult::createOk();
        }
        if (deadline.isExpired()) {
            return VoidResult::createError("Unable to reconnect!", "");
        }
        timeSource().sleepFor(REATTACH_PAUSE);
    }
}

template <typename Set>
Restart640 restart640(Set& set)
{
    return [&set](ResetTrigger::Item item, const std::string& text, std::optional<Baudrate::Item>,
                  ProgressController progress, const ExclusiveTransaction& transaction) {
        progress.createSubTask(text, false);
        const VoidResult fired = set.activateResetTrigger(transaction, item);
        if (!fired.isOk()) {
            return fired;
        }
        return reattach(set.getDataLink(), [&](const std::shared_ptr<connection::IDataLinkInterface>& link) {
            const ConnectionState state = set.getConnectionStateTransaction(transaction);
            return set.setDeviceInterface(state, link, ProgressController());
        });
    };
}

RestartZoz1280 restartZoz1280(PropertiesZoz1280& set)
{
    return [&set](ResetTrigger::Item item, const std::string& text, ProgressController progress) {
        progress.createSubTask(text, false);
        {
            const ExclusiveTransaction transaction = set.createConnectionExclusiveTransaction(false);
            const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
            const ValueResult<TriggerInfo> trigger =
                resolveTrigger(PropertiesZoz1280::resetTriggerTable(), item, set.getDeviceType(properties));
            if (!trigger.isOk()) {
                return trigger.toVoidResult();
            }
            const VoidResult fired = writeTrigger(transaction, trigger.value());
            if (!fired.isOk()) {
                return fired;
            }
            // The core restarts while it carries the trigger out: how the wait ends does not count.
            PropertiesZoz1280::waitForTriggerFinished(transaction, PropertiesZoz1280::STATUS_RANGE);
        }
        const std::shared_ptr<connection::IDataLinkInterface> attached = set.dataLink;
        return reattach(attached, [&](const std::shared_ptr<connection::IDataLinkInterface>& link) {
            return set.setDeviceInterface(set.createConnectionStateTransaction(), link, ProgressController());
        });
    };
}

} // namespace

FirmwareUpdateRestarts reattachingRestarts(PropertiesDod640& dod640, PropertiesRed640A2& red640A2,
                                           PropertiesZoz1280& zoz1280)
{
    return {restart640(dod640), restart640(red640A2), restartZoz1280(zoz1280)};
}

} // namespace core
