/*
 * Keeps, for each preset index, the metadata document last read whole or written successfully,
 * plus the set of indexes whose file read as damaged while nothing was kept. read and write call
 * into preset_metadata_file and update both records under mutex_. readForUpdate falls back on the
 * kept document when the file reads as damaged.
 */
#include "core/models/zoz1280/preset_metadata_cache.h"

#include "core/base/format.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/types/property_ids.h"

namespace core {

ValueResult<boost::json::object> PresetMetadataCache::read(connection::IDeviceInterface* device,
                                                           unsigned int presetIndex)
{
    ValueResult<boost::json::object> stored = readPresetMetadata(device, presetIndex);
    if (stored.isOk()) {
        // keep also clears any damaged mark, so a later whole read undoes an earlier foundDamaged.
        keep(presetIndex, stored.value());
    } else if (isDamagedPresetMetadata(stored.getSpecificInfo())) {
        const std::lock_guard lock(mutex_);
        // When a copy is kept, a damaged file is not marked, because readForUpdate can use that
        // copy in its place.
        if (!documents_.contains(presetIndex)) {
            damaged_.insert(presetIndex);
        }
    }
    return stored;
}

ValueResult<boost::json::object> PresetMetadataCache::readForUpdate(connection::IDeviceInterface* device,
                                                                    unsigned int presetIndex)
{
    ValueResult<boost::json::object> stored = read(device, presetIndex);
    // Errors other than damage, such as a failed transfer, are returned as they are and are never
    // replaced by the kept copy.
    if (stored.isOk() || !isDamagedPresetMetadata(stored.getSpecificInfo())) {
        return stored;
    }
    {
        const std::lock_guard lock(mutex_);
        if (const auto kept = documents_.find(presetIndex); kept != documents_.end()) {
            return kept->second;
        }
    }
    // The new error keeps the read's specific info, so isDamagedPresetMetadata still holds for it.
    return ValueResult<boost::json::object>::createError(
        core::format("Unable to read {}! Write {} first.", presetMetadataPath(presetIndex),
                     PropertyIds::presetPresetId(presetIndex).getName()),
        core::format("{} {}", stored.getMessage(), stored.getDetail()), stored.getSpecificInfo());
}

VoidResult PresetMetadataCache::write(connection::IDeviceInterface* device, unsigned int presetIndex,
                                      const boost::json::object& document)
{
    const VoidResult written = writePresetMetadata(device, presetIndex, document);
    if (written.isOk()) {
        // Only a successful write replaces the kept copy; after a failure the previous copy still
        // stands.
        keep(presetIndex, document);
    }
    return written;
}

std::optional<PresetId> PresetMetadataCache::keptIdentity(unsigned int presetIndex)
{
    const std::lock_guard lock(mutex_);
    const auto kept = documents_.find(presetIndex);
    if (kept == documents_.end()) {
        return std::nullopt;
    }
    const ValueResult<PresetId> identity = readPresetId(kept->second);
    return identity.isOk() ? std::optional<PresetId>(identity.value()) : std::nullopt;
}

bool PresetMetadataCache::foundDamaged(unsigned int presetIndex)
{
    const std::lock_guard lock(mutex_);
    return damaged_.contains(presetIndex);
}

void PresetMetadataCache::clear()
{
    const std::lock_guard lock(mutex_);
    documents_.clear();
    damaged_.clear();
}

void PresetMetadataCache::keep(unsigned int presetIndex, const boost::json::object& document)
{
    const std::lock_guard lock(mutex_);
    documents_[presetIndex] = document;
    damaged_.erase(presetIndex);
}

} // namespace core
