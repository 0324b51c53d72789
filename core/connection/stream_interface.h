#pragma once
// Video frames from a connected core: a stream delivers frames, a stream source creates the stream.
// Data links that carry video (and hardware plug-ins built against these interfaces) implement
// IStreamSource; the target finds it by a dynamic cast from the data link. The order of the virtual
// operations is part of the plug-in interface and must not change.

#include <memory>
#include <string>

#include "core/types/image_data.h"
#include "core/base/result.h"

namespace core::connection {

class IStream {
public:
    virtual ~IStream();

    virtual VoidResult open(ImageData::Type type) = 0;
    virtual VoidResult close() = 0;
    // Where the module's own files lie; streams that need none ignore it.
    virtual void setModuleDirectory(const std::string& directory);
    virtual bool isRunning() = 0;
    virtual VoidResult getFrame(ImageData& frame) = 0;
    virtual Size getSize() = 0;
};

class IStreamSource {
public:
    virtual ~IStreamSource();

    virtual ValueResult<std::shared_ptr<IStream>> getStream() = 0;
    virtual ValueResult<std::shared_ptr<IStream>> getCurrentStream() = 0;
};

} // namespace core::connection

namespace core {
using connection::IStream;
using connection::IStreamSource;
} // namespace core
