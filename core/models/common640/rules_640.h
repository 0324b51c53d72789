#pragma once
// The rules that tie settings of the 640-class cores together: which properties the focus type, the
// image freeze and the plug-in type leave available, the two-property checks of the framerates and
// the FPS lock, the value checks and transforms of single registers, and the bolometer temperature
// computed from two raw readings. Both 640-class property sets attach them while they are created.

#include <cstdint>
#include <optional>

#include "core/base/result.h"
#include "core/properties/framerate_rule.h"
#include "core/properties/property_adapter_base.h"
#include "core/properties/property_values.h"
#include "core/properties/ranked_validation_result.h"
#include "core/types/device_type.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

using ConstraintStatus640 = PropertyAdapterBase::Status;

// Read-write while FOCUS_TYPE_CURRENT holds a motor focus (items 2-5), else not available.
ConstraintStatus640 motorFocusConstraint640(const PropertyValues::Transaction& transaction);
// Read-write while FOCUS_TYPE_CURRENT holds a focus with a bayonet (items 4 and 5), else not available.
ConstraintStatus640 bayonetConstraint640(const PropertyValues::Transaction& transaction);
// Read-write while IMAGE_FREEZE holds false; read-only while frozen or not known.
ConstraintStatus640 imageFreezeConstraint640(const PropertyValues::Transaction& transaction);
// The video format kept in flash: read-write while PLUGIN_TYPE holds a plug-in other than USB, else
// read-only (the USB plug-in's host chooses the format of its stream).
ConstraintStatus640 videoFormatInFlashConstraint640(const PropertyValues::Transaction& transaction);
// The running video format: as in flash, except that with the USB plug-in it is read-write while the
// link's stream runs (`streamRunning`), since the write then only restarts the stream.
ConstraintStatus640 videoFormatCurrentConstraint640(const PropertyValues::Transaction& transaction,
                                                    bool streamRunning);
// The auxiliary trigger mode and pins 0 and 1: not available on the GIGE and ORMB plug-ins.
ConstraintStatus640 auxiliaryPinConstraint640(const PropertyValues::Transaction& transaction);
// Auxiliary pin 2 is wired only on HDMI, CVBS and USB (and assumed while the plug-in is not known).
ConstraintStatus640 auxiliaryPin2Constraint640(const PropertyValues::Transaction& transaction);

// Read-write only while PLUGIN_TYPE holds the plug-in numbered N (the video standards of HDMI and CVBS).
template <int N>
struct PluginTypeConstraint {
    ConstraintStatus640 operator()(const PropertyValues::Transaction& transaction) const
    {
        const OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(PropertyIds::PLUGIN_TYPE);
        return plugin && plugin->isOk() && plugin->value() == N ? ConstraintStatus640::READ_WRITE
                                                                 : ConstraintStatus640::NONE;
    }
};

// A framerate against the maximal framerate of the core: 8.57 fps always passes; otherwise the
// framerate may not exceed the maximum.
RankedValidationResult framerateRule(const OptionalResult<Framerate::Item>& framerate,
                                     const OptionalResult<Framerate::Item>& maximum);
// The FPS lock rule, shared with the 1280-class core, is framerateLockValidator of
// core/properties/framerate_rule.h.

// TEST_PATTERN outside the admin login: only the detector and the two user test patterns (0, 1, 3).
// `deviceType` is the set's last device type; unknown or admin passes every value.
VoidResult checkTestPattern640(ImageGenerator::Item item, const std::optional<DeviceType>& deviceType,
                               const DeviceType& admin);

} // namespace core
