/*
 * Formats a pixel position as text, row before column.
 */
#include "core/types/image_data.h"

#include "core/base/format.h"

namespace core {

std::string PixelCoordinates::toString() const
{
    return core::format("[r:{}, c:{}]", row, column);
}

} // namespace core
