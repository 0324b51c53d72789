// Adapter templates for the calibration tables of a preset: in device memory on the 640-class cores
// (the matrices and the SNUC table with progress), in files on the 1280-class core.

#include "core/adapters/value_type_instances.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"

ZIRUDE_INSTANTIATE_PROGRESS_AND_FILE_ADAPTERS(core::NucMatrix)
ZIRUDE_INSTANTIATE_PROGRESS_AND_FILE_ADAPTERS(core::SnucMatrix)
ZIRUDE_INSTANTIATE_PROGRESS_AND_FILE_ADAPTERS(core::SnucTable)
ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(core::GskTable)
