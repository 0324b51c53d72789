/*
 * Formats the 640-class status word's ready flag as text.
 */
#include "core/types/status_word_640.h"

#include "core/base/format.h"

namespace core {

std::string StatusWord640::readyDetail() const
{
    return format("isReady: {}", isNotReady() ? "N" : "Y");
}

} // namespace core
