/*
 * Out-of-line destructors, and a default setModuleDirectory that ignores its directory.
 */
#include "core/connection/stream_interface.h"

namespace core::connection {

IStream::~IStream() = default;

void IStream::setModuleDirectory(const std::string&) {}

IStreamSource::~IStreamSource() = default;

} // namespace core::connection
