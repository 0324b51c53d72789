#pragma once
// The metadata file of a calibration preset of the 1280-class core, "/presets/{index}/metadata.cbor":
// a CBOR map with the identity ("lens", "name", "version"), "timestamp_ms", "bolometer_kind" (always
// 2) and "bolometer_scalars", a byte string holding the CBOR encoding of a map of GSK, GFID, CINT and
// TINT. An update reads the whole document, changes its own keys and writes the whole document back,
// so keys this code does not know survive. The encoded file is at most 1024 bytes.

#include <cstdint>
#include <functional>
#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/json/object.hpp>

#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/types/preset_id.h"

namespace core {

inline constexpr std::size_t PRESET_METADATA_MAX_SIZE = 1024;
inline constexpr std::uint64_t PRESET_BOLOMETER_KIND = 2;

// Defaults of the bolometer scalars, used when a key is absent and in a new document.
inline constexpr unsigned int PRESET_DEFAULT_GSK = 368;
inline constexpr unsigned int PRESET_DEFAULT_GFID = 179;
inline constexpr unsigned int PRESET_DEFAULT_CINT = 5;
inline constexpr unsigned int PRESET_DEFAULT_TINT = 1260;

// "/presets/{index}/metadata.cbor".
std::string presetMetadataPath(unsigned int presetIndex);

// The stored document, checked: a map whose "bolometer_kind" is 2 and whose "bolometer_scalars"
// decode to a map. Read whole, without progress reporting. A file that was read whole but is empty or
// opens a map and ends inside it, as a rewrite cut short leaves it, fails as damaged
// (isDamagedPresetMetadata). Any other file this code refuses (CBOR it does not accept, such as a tag or
// a key that is not text, a document that fails the checks, or no CBOR at all, such as a text file) is
// not damaged: it may be a stored file of a kind this code does not know, which nothing may replace.
ValueResult<boost::json::object> readPresetMetadata(connection::IDeviceInterface* device, unsigned int presetIndex);
// Whether a failed read of the metadata file found it damaged, as opposed to not reading it whole or
// refusing what it holds.
bool isDamagedPresetMetadata(const ResultSpecificInfo* info);
// The checks of a read, plus the encoded size limit ("Preset metadata too large!").
VoidResult validatePresetMetadata(const boost::json::object& document);
// Validates, then writes the whole file; a failed write is repeated once after the preset directory
// was made to exist. Nothing is written for a document that fails the checks.
VoidResult writePresetMetadata(connection::IDeviceInterface* device, unsigned int presetIndex,
                               const boost::json::object& document);

// A new document for the identity: time stamp 0, bolometer kind 2, the default scalars.
ValueResult<boost::json::object> createPresetMetadata(const PresetId& id, const std::string& focusToken);
// How a stored document is read.
using PresetMetadataReader =
    std::function<ValueResult<boost::json::object>(connection::IDeviceInterface*, unsigned int)>;
// The stored document when the preset directory lists "metadata.cbor" (as `readStored` gives it, its
// error included), otherwise a new one; makes the preset directory exist on the way. A stored file that
// `readStored` finds damaged holds nothing to keep, so it is replaced by a new one too. An unsupported
// identity fails before the core is asked anything.
ValueResult<boost::json::object> readOrCreatePresetMetadata(
    connection::IDeviceInterface* device, unsigned int presetIndex, const PresetId& id, const std::string& focusToken,
    const PresetMetadataReader& readStored = readPresetMetadata);

// The decoded "bolometer_scalars" map.
ValueResult<boost::json::object> readBolometerScalars(const boost::json::object& document);
// One scalar as an unsigned 32-bit value; the default when the key is absent.
ValueResult<unsigned int> readBolometerScalar(const boost::json::object& document, const std::string& key,
                                              unsigned int defaultValue);
// Sets one scalar, keeping the others; the document is unchanged on failure.
VoidResult writeBolometerScalar(boost::json::object& document, const std::string& key, unsigned int value);
// Encodes the map into "bolometer_scalars" as a byte string.
VoidResult storeBolometerScalars(boost::json::object& document, const boost::json::object& scalars);

// "timestamp_ms" as a time since the Unix epoch. A value the time type cannot hold (beyond the year
// 9999) is refused rather than wrapped.
ValueResult<boost::posix_time::ptime> readPresetTimestamp(const boost::json::object& document);
// Whole milliseconds since the Unix epoch, rounded toward zero. Times before the epoch and the special
// values (not-a-date-time, infinities) are refused and leave the document unchanged.
VoidResult writePresetTimestamp(boost::json::object& document, const boost::posix_time::ptime& time);

} // namespace core
