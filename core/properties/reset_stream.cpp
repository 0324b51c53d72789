/*
 * Closes the stream a link is currently running, and logs a close failure instead of returning it.
 */
#include "core/properties/reset_stream.h"

#include "core/connection/link_access.h"
#include "logging/logging.h"

namespace core {

void closeStreamBeforeReset(const std::shared_ptr<connection::IDataLinkInterface>& link)
{
    const ValueResult<std::shared_ptr<IStream>> stream = connection::getLinkCurrentStream(link);
    // When the link reports no stream or an empty one, there is nothing to close.
    if (!stream.isOk() || !stream.value()) {
        return;
    }
    const VoidResult closed = stream.value()->close();
    if (!closed.isOk()) {
        LOG_PROPERTIES(FATAL) << "Failed to stop stream while running reset trigger! error - " << closed.getMessage();
    }
}

} // namespace core
