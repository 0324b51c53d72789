// Adapter templates for what identifies a calibration preset: its identifier and time stamp, in
// device memory on the 640-class cores and in a preset's metadata file on the 1280-class core, and
// the list of valid presets, which only derived adapters carry.

#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "core/adapters/value_type_instances.h"
#include "core/types/preset_id.h"

ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(core::PresetId)
ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(boost::posix_time::ptime)

ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(std::vector<core::PresetId>)
