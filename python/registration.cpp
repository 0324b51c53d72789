/*
 * Defines checkResult: a successful result returns quietly, and a failed one throws.
 */
#include "python/registration.h"

namespace python {

void checkResult(const core::VoidResult& result)
{
    if (!result.isOk()) {
        throw std::runtime_error(result.getMessage());
    }
}

} // namespace python
