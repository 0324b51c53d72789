// Image capture of the Red640A2: the shared 640-class sequence. The core records while its status
// word keeps the trigger-running bit set, like every trigger of the 640-class cores.

#include "core/models/common640/trigger_wait.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/device_types.h"

namespace core {

ValueResult<CoreImages> PropertiesRed640A2::captureImages(const ConnectionExclusiveTransaction& transaction,
                                                          int count, ProgressController progress)
{
    static const TriggerTable frameCapture{
        {CommonTrigger::FRAME_CAPTURE_START,
         {AddressRange{0x00000004, 0x00000007}, 0x00000040, {DeviceTypeRed640A2::USER, DeviceTypeRed640A2::ADMIN}}}};
    CoreImageParametersVaz<PropertiesRed640A2> parameters(*this);
    return captureImages640(
        transaction, count, parameters,
        [&]() -> VoidResult {
            const ValueResult<TriggerInfo> trigger =
                resolveTrigger(transaction, CommonTrigger::FRAME_CAPTURE_START, frameCapture);
            if (!trigger.isOk()) {
                return trigger.toVoidResult();
            }
            const VoidResult written = writeTrigger(transaction, trigger.value());
            if (!written.isOk()) {
                return written;
            }
            return waitForTriggerEnd(transaction, STATUS_RANGE.firstAddress);
        },
        std::move(progress));
}

} // namespace core
