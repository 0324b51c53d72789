#pragma once
// The link the fake plug-ins hand back: the serial link to a simulated core on a pseudo-terminal,
// seen only as a plain byte link, so the core behind it looks reached through a plug-in (no port
// record, no baud rate, no video) exactly as with the real libraries.

#include <memory>
#include <cstdint>
#include <string>

#include "core/connection/data_link_interface.h"
#include "core/connection/hardware_plugins.h"
#include "core/types/image_data.h"

namespace fake_plugins {

core::connection::PluginLinkResult openPtyLink(const std::string& portPath, core::Size frameSize,
                                               std::int32_t frameRate);

} // namespace fake_plugins
