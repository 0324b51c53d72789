// Adapter templates for texts and versions.

#include <string>

#include "core/adapters/value_type_instances.h"
#include "core/types/version.h"

ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(std::string)
ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(core::Version)
