#pragma once
// The firmware versions from which the 640-class cores offer some of their properties. Both models
// gained the trigger pins, the video standards and the contrast curve settings in the same releases;
// only the Dod640 has a digital zoom.

#include <map>

#include "core/types/property_id.h"
#include "core/types/version.h"

namespace core {

std::map<PropertyId, Version> minimumVersions640(bool withDigitalZoom);

} // namespace core
