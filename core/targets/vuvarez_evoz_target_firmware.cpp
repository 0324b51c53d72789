// The firmware-update operations of the target object: which package the active model takes, and
// running that model's update procedure.

#include "core/targets/vuvarez_evoz_target_properties.h"

namespace {

// Returned by both the check and the update when activeTargetIndex, a public field, holds none of
// the three indices. It carries no detail.
const core::VoidResult UNKNOWN_TARGET = core::VoidResult::createError("Unknown thermal core target", "");

} // namespace

core::ValueResult<core::FirmwarePackage> VuvarezEvozTargetProperties::loadFirmwareUpdate(const std::string& path) const
{
    // The file is opened and parsed before any model is consulted, and an open failure is returned
    // as it is.
    core::ValueResult<core::FirmwarePackage> package = core::openFirmwareUpdateFile(path);
    if (!package.isOk()) {
        return package;
    }
    const core::VoidResult fits = checkFirmwareUpdateForTarget(package.value());
    if (!fits.isOk()) {
        // A refused package becomes an error of the package's result type, so the caller gets the
        // check's message and no package.
        return core::errorAs<core::FirmwarePackage>(fits);
    }
    return package;
}

core::VoidResult VuvarezEvozTargetProperties::checkFirmwareUpdateForTarget(const core::FirmwarePackage& package) const
{
    // The two 640-class cores take packages checked by the Vaz rules and the 1280-class core by
    // the Vado rules, each against its own device name. Only the check's verdict is kept here.
    switch (activeTargetIndex) {
    case DOD640_INDEX:
        return core::checkVazUpdateForDevice(package, "DOD640").toVoidResult();
    case RED640A2_INDEX:
        return core::checkVazUpdateForDevice(package, "RED640A2").toVoidResult();
    case ZOZ1280_INDEX:
        return core::checkVadoUpdateForDevice(package, "ZOZ1280").toVoidResult();
    default:
        return UNKNOWN_TARGET;
    }
}

core::VoidResult VuvarezEvozTargetProperties::updateFirmware(const core::FirmwarePackage& package,
                                                             core::ProgressController progress)
{
    // Restarts are built from all three models, but the overload below hands only the active
    // model's entry to its update.
    return updateFirmware(package, std::move(progress), core::modelRestarts(*dod640_, *red640A2_, *zoz1280_));
}

core::VoidResult VuvarezEvozTargetProperties::updateFirmware(const core::FirmwarePackage& package,
                                                             core::ProgressController progress,
                                                             const core::FirmwareUpdateRestarts& restarts)
{
    // The check runs again here and its checked value is what the update procedure receives, so
    // the package sent is always the one checked against the model active now.
    switch (activeTargetIndex) {
    case ZOZ1280_INDEX: {
        const auto checked = core::checkVadoUpdateForDevice(package, "ZOZ1280");
        if (!checked.isOk()) {
            return checked.toVoidResult();
        }
        return core::updateFirmwareZoz1280(*zoz1280_, *checked.value(), std::move(progress), restarts.zoz1280);
    }
    case RED640A2_INDEX: {
        const auto checked = core::checkVazUpdateForDevice(package, "RED640A2");
        if (!checked.isOk()) {
            return checked.toVoidResult();
        }
        return core::updateFirmwareRed640A2(*red640A2_, *checked.value(), std::move(progress), restarts.red640A2);
    }
    case DOD640_INDEX: {
        const auto checked = core::checkVazUpdateForDevice(package, "DOD640");
        if (!checked.isOk()) {
            return checked.toVoidResult();
        }
        return core::updateFirmwareDod640(*dod640_, *checked.value(), std::move(progress), restarts.dod640);
    }
    default:
        return UNKNOWN_TARGET;
    }
}
