#pragma once
// The palettes of the 1280-class core, one CBOR file per index 0..15 in "/palettes": a map
// {"data": 1024 bytes (red, green, blue, 0 per colour), "name": text, "version": number}.

#include <cstdint>
#include <string>

#include <boost/json/value.hpp>

#include "core/connection/device_interface.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "qvnlib/palette.h"

namespace core {

// "/palettes/{index}.cbor".
std::string palettePath(std::uint32_t index);

// The palette the document holds; the YCbCr table is derived from its colours.
ValueResult<qvnlib::Palette> readPaletteCbor(const boost::json::value& document);

// Reads and decodes the palette file of the index under a progress sub-task "reading {path}".
ValueResult<qvnlib::Palette> readPaletteFile(connection::IDeviceInterface* device, std::uint32_t index,
                                             ProgressController progress);

// An empty name is refused ("Invalid ZAV palette!"); the colours cannot be out of range.
VoidResult validatePalette(const qvnlib::Palette& palette);

// {"data": Buffer of 1024 bytes (red, green, blue, 0 per colour), "name": text, "version": 0}.
boost::json::value paletteToJson(const qvnlib::Palette& palette);

// Validates the palette, then writes it as the palette file of the index under a progress sub-task
// "writing {path}"; a failed write is repeated once after "/palettes" was made to exist.
VoidResult writePaletteFile(connection::IDeviceInterface* device, std::uint32_t index, const qvnlib::Palette& palette,
                            ProgressController progress);

} // namespace core
