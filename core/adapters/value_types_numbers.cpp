// Adapter templates for numbers and switches.

#include "core/adapters/value_type_instances.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(int)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(unsigned int)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(double)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(bool)
