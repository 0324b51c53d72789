// Adapter templates for calibration data read and written with progress.

#include "core/adapters/value_type_instances.h"
#include "qvnlib/dead_pixels.h"

ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(core::DeadPixels)
