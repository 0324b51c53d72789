// Adapter templates for the status word of each core model.

#include "core/adapters/value_type_instances.h"
#include "core/types/status_dod640.h"
#include "core/types/status_red640a2.h"
#include "core/types/status_zoz1280.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::StatusDod640)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::StatusRed640A2)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::StatusZoz1280)
