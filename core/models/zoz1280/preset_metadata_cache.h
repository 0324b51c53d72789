#pragma once
// What the connection last read from or wrote to each preset's metadata file, for the writes that
// change some fields and keep the rest, or that it found the file damaged. Opening a file for writing empties it, so a rewrite that a link
// fault cuts short leaves an empty or cut file; the next write then starts from this copy rather than
// from whatever the cut write left. The 1280-class property set owns one and empties it whenever it
// attaches or detaches a link. Its readers and writers run on task threads, so it locks.

#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <boost/json/object.hpp>

#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/types/preset_id.h"

namespace core {

class PresetMetadataCache {
public:
    // readPresetMetadata; a document read is kept as the file's content.
    ValueResult<boost::json::object> read(connection::IDeviceInterface* device, unsigned int presetIndex);
    // What a change of some fields starts from: the stored document. When the file was read whole but
    // is damaged, the content kept stands in for it; without that, "Unable to read {path}! Write
    // PRESET_{n}_PRESET_ID first." with the read's message and detail as detail, still classified as
    // damaged, since only an identity write can start the file anew. A read that failed on the way
    // returns its own error: the file may hold what another writer stored since it was kept.
    ValueResult<boost::json::object> readForUpdate(connection::IDeviceInterface* device, unsigned int presetIndex);
    // writePresetMetadata; a document written is kept as the file's content.
    VoidResult write(connection::IDeviceInterface* device, unsigned int presetIndex,
                     const boost::json::object& document);
    // The identity in the content kept of the preset's file, if any content is kept and names one.
    std::optional<PresetId> keptIdentity(unsigned int presetIndex);
    // Whether this link found the file damaged with no content kept, and has not read or written it
    // whole since.
    bool foundDamaged(unsigned int presetIndex);
    // Forgets the content of every file.
    void clear();

private:
    void keep(unsigned int presetIndex, const boost::json::object& document);

    // A leaf lock: held only while the map is looked at or changed, never across a device access.
    std::mutex mutex_;
    std::map<unsigned int, boost::json::object> documents_;
    std::set<unsigned int> damaged_;
};

} // namespace core
