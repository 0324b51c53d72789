#pragma once
// What a model property set offers of its data link without going through a property: the serial
// port it was opened on and its video stream. One body for every model set; each set passes its
// current link (possibly empty).

#include <memory>
#include <optional>

#include "core/base/result.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/serial_port_info.h"
#include "core/connection/stream_interface.h"

namespace core::connection {

// A copy of the port record of a UART link; empty for no link or another kind of link.
std::optional<SerialPortInfo> getLinkPort(const std::shared_ptr<IDataLinkInterface>& link);
// The link's live stream, or a new one it creates; "Stream source not available!" when the link has
// no video stream. The stream is not opened here.
ValueResult<std::shared_ptr<IStream>> getLinkStream(const std::shared_ptr<IDataLinkInterface>& link);
// The link's live stream only (the link's own error when none is live). Nothing is closed here.
ValueResult<std::shared_ptr<IStream>> getLinkCurrentStream(const std::shared_ptr<IDataLinkInterface>& link);
// The bit rate a serial link (any link with a bit rate) runs at now; empty for no link, another kind
// of link, or a failed query.
std::optional<Baudrate::Item> getLinkUartBaudrate(const std::shared_ptr<IDataLinkInterface>& link);

} // namespace core::connection
