/*
 * Defines the stream interfaces' destructors and a default setModuleDirectory that ignores its
 * argument.
 */
#include "core/stream_interface.h"

namespace core {

IStream::~IStream() = default;

void IStream::setModuleDirectory(const std::string&) {}

IStreamSource::~IStreamSource() = default;

} // namespace core
