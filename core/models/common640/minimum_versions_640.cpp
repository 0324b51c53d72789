/*
 * Builds the lowest firmware version each listed property needs on a 640-class core. The
 * digital-zoom properties are added only when withDigitalZoom is set.
 */
#include "core/models/common640/minimum_versions_640.h"

#include <initializer_list>

#include "core/types/property_ids.h"

namespace core {

std::map<PropertyId, Version> minimumVersions640(bool withDigitalZoom)
{
    using Ids = PropertyIds;
    std::map<PropertyId, Version> map;
    const auto add = [&map](std::initializer_list<PropertyId> ids, Version version) {
        for (const PropertyId id : ids) {
            // emplace keeps the first version given for an id, so an id listed in two groups would
            // keep the earlier group's version.
            map.emplace(id, version);
        }
    };
    // Each group gives one version to both the current value and the in-flash copy of each
    // setting.
    add({Ids::AUXILARY_TRIGGER_MODE_CURRENT, Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, Ids::AUXILARY_TRIGGER_PIN_1_CURRENT,
         Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH,
         Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH},
        Version(2, 1, 28));
    add({Ids::VIDEO_STANDARD_HDMI_CURRENT, Ids::VIDEO_STANDARD_HDMI_IN_FLASH, Ids::VIDEO_STANDARD_CVBS_CURRENT,
         Ids::VIDEO_STANDARD_CVBS_IN_FLASH},
        Version(3, 0, 7));
    if (withDigitalZoom) {
        add({Ids::DIGITAL_ZOOM_SCALE_CURRENT, Ids::DIGITAL_ZOOM_SCALE_IN_FLASH, Ids::DIGITAL_ZOOM_CENTER_X_CURRENT,
             Ids::DIGITAL_ZOOM_CENTER_X_IN_FLASH, Ids::DIGITAL_ZOOM_CENTER_Y_CURRENT, Ids::DIGITAL_ZOOM_CENTER_Y_IN_FLASH},
            Version(3, 1, 13));
    }
    add({Ids::GAMMA_CORRECTION_CURRENT, Ids::GAMMA_CORRECTION_IN_FLASH, Ids::MAX_AMPLIFICATION_CURRENT,
         Ids::MAX_AMPLIFICATION_IN_FLASH, Ids::PLATEAU_SMOOTHING_CURRENT, Ids::PLATEAU_SMOOTHING_IN_FLASH},
        Version(2, 1, 24));
    return map;
}

} // namespace core
