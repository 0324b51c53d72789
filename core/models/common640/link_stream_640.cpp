/*
 * Finds the stream of a 640-class link: a link that is also an IStreamSource hands over its
 * stream, and any other or null link gives an error.
 */
#include "core/models/common640/link_stream_640.h"

namespace core {

ValueResult<std::shared_ptr<IStream>> videoStreamOfLink640(const std::shared_ptr<connection::IDataLinkInterface>& link)
{
    auto* source = dynamic_cast<IStreamSource*>(link.get());
    if (source == nullptr) {
        return ValueResult<std::shared_ptr<IStream>>::createError("No stream is present!", "");
    }
    return source->getStream();
}

} // namespace core
