// Image capture of the Red640A2: the shared 640-class sequence, fired through the set's own trigger.

#include "core/models/red640a2/properties_red640a2.h"

namespace core {

ValueResult<CoreImages> PropertiesRed640A2::captureImages(const ConnectionExclusiveTransaction& transaction,
                                                          int count, ProgressController progress)
{
    CoreImageParametersVaz<PropertiesRed640A2> parameters(*this);
    return captureImages640(
        transaction, count, parameters,
        [&](const ProgressController& cancel) {
            return activateCommonTrigger(transaction, CommonTrigger::FRAME_CAPTURE_START, cancel);
        },
        std::move(progress));
}

} // namespace core
