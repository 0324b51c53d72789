#pragma once
// The video stream of a 640-class core's attached link, for the video-format adapter and capture.

#include <memory>

#include "core/base/result.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/stream_interface.h"

namespace core {

// The live or a new stream of the link; "No stream is present!" without a link that streams.
ValueResult<std::shared_ptr<IStream>> videoStreamOfLink640(const std::shared_ptr<connection::IDataLinkInterface>& link);

} // namespace core
