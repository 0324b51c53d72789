#pragma once
// The register map of the Red640A2: every static register property the set registers, as rows of the
// 640-class register table (register_map_640.h).

#include <span>

#include "core/models/common640/register_map_640.h"

namespace core {

// All rows, groups in registration order.
std::span<const RegisterRow640> registerMapRed640A2();

} // namespace core
