/*
 * Out-of-line definition of the interface's virtual destructor.
 */
#include "core/connection/protocol_interface.h"

namespace core::connection {

IProtocolInterface::~IProtocolInterface() = default;

} // namespace core::connection
