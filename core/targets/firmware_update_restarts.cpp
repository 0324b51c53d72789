/*
 * Builds the restart callbacks that each model's update procedure receives. Each callback captures
 * one model's properties set by reference and forwards to its activateResetTriggerAndReconnect.
 * The sets must therefore outlive the returned FirmwareUpdateRestarts.
 */
#include "core/targets/firmware_update_restarts.h"

namespace core {

namespace {

template <typename Set>
Restart640 restart640(Set& set)
{
    return [&set](ResetTrigger::Item item, const std::string& text, std::optional<Baudrate::Item> baudrate,
                  ProgressController progress, const Properties::ConnectionExclusiveTransaction& transaction) {
        return set.activateResetTriggerAndReconnect(item, text, baudrate, std::move(progress), transaction);
    };
}

} // namespace

FirmwareUpdateRestarts modelRestarts(PropertiesDod640& dod640, PropertiesRed640A2& red640A2, PropertiesZoz1280& zoz1280)
{
    return {restart640(dod640), restart640(red640A2),
            [&zoz1280](ResetTrigger::Item item, const std::string& text, ProgressController progress) {
                return zoz1280.activateResetTriggerAndReconnect(item, text, std::move(progress));
            }};
}

} // namespace core
