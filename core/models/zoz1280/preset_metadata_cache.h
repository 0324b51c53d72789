#pragma once
// What the connection last read from or wrote to each preset's metadata file, for the writes that
// change some fields and keep the rest. Opening a file for writing empties it, so a rewrite that a link
// fault cuts short leaves an empty or cut file; the next write then starts from this copy rather than
// from whatever the cut write left. The 1280-class property set owns one and empties it whenever it
// attaches or detaches a link. Its readers and writers run on task threads, so it locks.

#include <map>
#include <mutex>
#include <optional>

#include <boost/json/object.hpp>

#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/types/preset_id.h"

namespace core {

class PresetMetadataCache {
public:
    // readPresetMetadata; a document read is kept as the file's content.
    ValueResult<boost::json::object> read(connection::IDeviceInterface* device, unsigned int presetIndex);
    // What a change of some fields starts from: the stored document when it can be read, else the
    // content kept. Without either, "Unable to read {path}!" with the read's message and detail as
    // detail, and its code.
    ValueResult<boost::json::object> readForUpdate(connection::IDeviceInterface* device, unsigned int presetIndex);
    // writePresetMetadata; a document written is kept as the file's content.
    VoidResult write(connection::IDeviceInterface* device, unsigned int presetIndex,
                     const boost::json::object& document);
    // The identity in the content kept of the preset's file, if any content is kept and names one.
    std::optional<PresetId> keptIdentity(unsigned int presetIndex);
    // Forgets the content of every file.
    void clear();

private:
    void keep(unsigned int presetIndex, const boost::json::object& document);

    // A leaf lock: held only while the map is looked at or changed, never across a device access.
    std::mutex mutex_;
    std::map<unsigned int, boost::json::object> documents_;
};

} // namespace core
