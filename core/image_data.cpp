/*
 * Formats pixel coordinates as text: row 3, column 7 gives "[r:3, c:7]".
 */
#include "core/image_data.h"

#include "core/format.h"

namespace core {

std::string PixelCoordinates::toString() const
{
    return core::format("[r:{}, c:{}]", row, column);
}

} // namespace core
