#pragma once
// Which video formats a core can send through each plug-in type, as two tables: one for the 640-class
// cores, one for the 1280-class core. Each table serves a plain question (no transaction needed) and
// the rule of the two-property validator over PLUGIN_TYPE and a video-format property. The rule's
// messages call the plug-in type the firmware type.

#include "core/base/result.h"
#include "core/properties/ranked_validation_result.h"
#include "core/types/enumerations.h"

namespace core {

// True when the 640-class table allows the format for the plug-in type. Plug-in numbers above 7 and
// format numbers other than 0, 1 and 2 are allowed nowhere.
bool isValidVideoFormat(Plugin::Item plugin, VideoFormat::Item videoFormat);
// The same for the 1280-class core, which sends video through USB only.
bool isValidVideoFormatZoz1280(Plugin::Item plugin, VideoFormat::Item videoFormat);

// The rule over (plug-in input, video-format input), in this order of checks:
//   an empty input: "Data not ready!" (rank 2) with "unknown video format", else "unknown firmware type";
//   an error input: "Invalid video format!", else "Invalid firmware type!" (rank 0, empty detail; the
//   held error's own texts are not passed on);
//   a pair the table forbids: "Invalid video format!" with "video format: {} firmware type: {}"
//   (the two item numbers); else success without a rank.
RankedValidationResult validatePluginVideoFormat(const OptionalResult<Plugin::Item>& plugin,
                                                 const OptionalResult<VideoFormat::Item>& videoFormat);
RankedValidationResult validatePluginVideoFormatZoz1280(const OptionalResult<Plugin::Item>& plugin,
                                                        const OptionalResult<VideoFormat::Item>& videoFormat);

} // namespace core
