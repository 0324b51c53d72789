/*
 * The default virtual destructor is defined here, out of line.
 */
#include "core/connection/data_link_interface.h"

namespace core::connection {

IDataLinkInterface::~IDataLinkInterface() = default;

} // namespace core::connection
