// The adapter templates for the value types only the Dod640 set uses (see
// core/adapters/value_type_instances.h).

#include "core/adapters/value_type_instances.h"
#include "core/types/status_dod640.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::StatusDod640)
