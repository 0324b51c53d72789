// Adapter templates for numbers and switches. The 1280-class core also keeps numeric fields of its
// preset metadata in files.

#include "core/adapters/value_type_instances.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(int)
ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(unsigned int)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(double)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(bool)
