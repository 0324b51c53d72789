/*
 * Turns a plain simulated core into a named model for the program. Both 640-class user-firmware
 * models get fixed identity texts and two write observers, the frame recorder and the dead-pixel
 * cleaner. The loader model gets only the base set-up. The 1280-class model starts with the admin
 * bit set, empties its factory dead-pixel file on the clean trigger and gets its identity texts.
 */
#include "sim/model_by_name.h"

#include <stdexcept>

#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/dead_pixel_clean.h"
#include "sim/frame_capture_640.h"
#include "sim/identity_640.h"
#include "sim/core_zoz1280.h"

namespace sim {

namespace {

// What a 640-class core of the program shows as its identity.
void giveIdentity640(SimulatedCore& core)
{
    setIdentityText640(core, SERIAL_NUMBER_ADDRESS_640, "12345-678-2103");
    setIdentityText640(core, ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-H25-30");
}

void giveIdentityZoz1280(SimulatedCore& core)
{
    // Unlike the 640-class helper, these texts go only into the live registers, with no flash
    // twin.
    core.memory().poke(SERIAL_NUMBER_ADDRESS_ZOZ1280, zeroPaddedText("12345-678-2203", 32));
    core.memory().poke(ARTICLE_NUMBER_ADDRESS_ZOZ1280, zeroPaddedText("ZOZ1280-N-P-H34-30", 32));
}

} // namespace

void becomeModel(SimulatedCore& core, const std::string& model)
{
    if (model == "dod640") {
        becomeDod640(core, Firmware640::USER);
        giveIdentity640(core);
        core.addWriteObserver(&recordFramesOnCaptureTrigger640);
        core.addWriteObserver(&cleanDeadPixelsOnTrigger640);
    } else if (model == "red640a2") {
        becomeRed640A2(core, Firmware640::USER);
        giveIdentity640(core);
        core.addWriteObserver(&recordFramesOnCaptureTrigger640);
        core.addWriteObserver(&cleanDeadPixelsOnTrigger640);
    } else if (model == "dod640-loader") {
        becomeDod640(core, Firmware640::LOADER);
    } else if (model == "zoz1280") {
        becomeZoz1280(core, ADMIN_BIT_ZOZ1280);
        cleanDeadPixelsOnTriggerZoz1280(core);
        giveIdentityZoz1280(core);
    } else {
        // Any other name throws, and the program reports it on standard error and exits with
        // status 1.
        throw std::invalid_argument("unknown model " + model);
    }
}

} // namespace sim
