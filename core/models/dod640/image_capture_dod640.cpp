// Image capture of the Dod640: the shared 640-class sequence, fired through the set's own trigger.

#include "core/models/dod640/properties_dod640.h"

namespace core {

ValueResult<CoreImages> PropertiesDod640::captureImages(const ConnectionExclusiveTransaction& transaction, int count,
                                                        ProgressController progress)
{
    CoreImageParametersVaz<PropertiesDod640> parameters(*this);
    return captureImages640(
        transaction, count, parameters,
        [&](const ProgressController& cancel) {
            return activateCommonTrigger(transaction, CommonTrigger::FRAME_CAPTURE_START, cancel);
        },
        std::move(progress));
}

} // namespace core
