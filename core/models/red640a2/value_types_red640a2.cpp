// The adapter templates for the value types only the Red640A2 set uses (see
// core/adapters/value_type_instances.h).

#include "core/adapters/value_type_instances.h"
#include "core/types/status_red640a2.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::StatusRed640A2)
