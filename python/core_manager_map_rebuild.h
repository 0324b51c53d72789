#pragma once
// CoreManager::withMapRebuild, shared by the sources of the members that change the connection.

#include <exception>

#include "logging/logging.h"
#include "python/core_manager.h"

namespace python {

template <typename Call>
void CoreManager::withMapRebuild(Call&& call)
{
    try {
        call();
    } catch (...) {
        m_detachedAfterLoss = false;
        // The call's own error is what the caller must see; a rebuild failing now may only be logged.
        try {
            updatePropertyMap();
        } catch (const std::exception& error) {
            LOG_PROPERTIES(CRITICAL) << "Property map rebuild failed: " << error.what();
        }
        throw;
    }
    m_detachedAfterLoss = false;
    updatePropertyMap();
}

} // namespace python
