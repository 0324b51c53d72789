// Adapter templates for the value types only the 1280-class core's registers carry.

#include "core/adapters/value_type_instances.h"
#include "core/models/zoz1280/model_holders_zoz1280.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::BolometerConfigurationSelectZoz1280::Item)
