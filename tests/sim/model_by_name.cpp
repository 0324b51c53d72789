#include "sim/model_by_name.h"

#include <stdexcept>

#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/frame_capture_640.h"
#include "sim/core_zoz1280.h"

namespace sim {

void becomeModel(SimulatedCore& core, const std::string& model)
{
    if (model == "dod640") {
        becomeDod640(core, Firmware640::USER);
        core.addWriteObserver(&recordFramesOnCaptureTrigger640);
    } else if (model == "red640a2") {
        becomeRed640A2(core, Firmware640::USER);
        core.addWriteObserver(&recordFramesOnCaptureTrigger640);
    } else if (model == "dod640-loader") {
        becomeDod640(core, Firmware640::LOADER);
    } else if (model == "zoz1280") {
        becomeZoz1280(core, ADMIN_BIT_ZOZ1280);
    } else {
        throw std::invalid_argument("unknown model " + model);
    }
}

} // namespace sim
