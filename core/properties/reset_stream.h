#pragma once
// A core that restarts takes its video device with it: every model set closes a running stream of its
// link before it fires a reset, so the capture does not hang on a vanished device.

#include <memory>

#include "core/connection/data_link_interface.h"

namespace core {

// Closes the link's live stream, if any. A stream that will not close is only logged: the reset goes
// on regardless.
void closeStreamBeforeReset(const std::shared_ptr<connection::IDataLinkInterface>& link);

} // namespace core
