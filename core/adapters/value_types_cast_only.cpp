// The typed adapter interface for value types that no property has. Typed callers (the Python front's
// property access) still ask for them by a down-cast, which finds no adapter; the instances keep
// such a cast well-formed wherever it is written.

#include <filesystem>
#include <utility>
#include <vector>

#include "core/adapters/value_type_instances.h"
#include "core/types/image_data.h"

ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(float)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(short)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(std::pair<float, float>)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(std::pair<short, short>)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(std::filesystem::path)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(core::ImageData)
ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(std::vector<float>)
