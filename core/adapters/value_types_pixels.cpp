// Adapter templates for dead pixels and palettes: with progress in device memory on the 640-class
// cores, in files on the 1280-class core (whose dead-pixel lists hold coordinates only).

#include <vector>

#include "core/adapters/value_type_instances.h"
#include "core/types/image_data.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/palette.h"

ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(core::DeadPixels)
ZIRUDE_INSTANTIATE_FILE_ADAPTERS(std::vector<core::PixelCoordinates>)
ZIRUDE_INSTANTIATE_PROGRESS_AND_FILE_ADAPTERS(qvnlib::Palette)
