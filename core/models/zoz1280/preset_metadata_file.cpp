/*
 * Reads, checks and writes the CBOR metadata file of each preset at "/presets/{n}/metadata.cbor".
 * A valid document is a map whose "bolometer_kind" equals PRESET_BOLOMETER_KIND and whose
 * "bolometer_scalars" is a buffer holding a second, nested CBOR map; timestamps are milliseconds
 * since the Unix epoch. A read that fails because the bytes are empty or end inside a map is
 * tagged with the DAMAGED marker. isDamagedPresetMetadata detects that marker, and
 * readOrCreatePresetMetadata and the metadata cache use it to treat the file as replaceable.
 * Writes validate first, including the encoded size, so a refused document never reaches the
 * device.
 */
#include "core/models/zoz1280/preset_metadata_file.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/json/error.hpp>

#include "core/base/cbor_document.h"
#include "core/base/format.h"
#include "core/connection/file_system_device_interface.h"
#include "core/models/zoz1280/device_directories.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_value.h"

namespace core {

namespace {

constexpr const char* INVALID = "Invalid preset metadata!";
constexpr const char* INVALID_TIMESTAMP = "Invalid preset timestamp!";
constexpr const char* SCALARS_KEY = "bolometer_scalars";

const boost::posix_time::ptime& unixEpoch()
{
    // Built once on first use and shared by every timestamp conversion.
    static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
    return epoch;
}

// The largest stored value that still lands on a representable time (the last millisecond of 9999).
std::uint64_t maximumTimestampMs()
{
    static const std::uint64_t maximum = static_cast<std::uint64_t>(
        (boost::posix_time::ptime(boost::posix_time::max_date_time) - unixEpoch()).total_milliseconds());
    // The clamp keeps the value within int64, so the cast in readPresetTimestamp cannot overflow.
    return std::min<std::uint64_t>(maximum, std::numeric_limits<std::int64_t>::max());
}

std::string presetDirectory(unsigned int presetIndex)
{
    return core::format("/presets/{}", presetIndex);
}

// Kind and scalars: the checks every read and every write runs.
VoidResult checkDocument(const boost::json::object& document)
{
    // The kind is checked before the scalars, so a document that is wrong in both reports the kind
    // error.
    const ValueResult<std::uint64_t> kind = readPresetMetadataValue<std::uint64_t>(document, "bolometer_kind");
    if (!kind.isOk()) {
        return kind.toVoidResult();
    }
    if (kind.value() != PRESET_BOLOMETER_KIND) {
        return VoidResult::createError(
            INVALID, core::format("bolometer_kind: {} expected: {}", kind.value(), PRESET_BOLOMETER_KIND));
    }
    return readBolometerScalars(document).toVoidResult();
}

// What a file read whole but empty or ending inside its document is classified as.
class DamagedPresetMetadata final : public ResultSpecificInfo {};
// Callers recognise damage by this object's address, not by its type or content, so only results
// built with &DAMAGED count as damaged.
const DamagedPresetMetadata DAMAGED;

// CBOR's major type of a map, in the top three bits of an item's first byte.
constexpr std::uint8_t CBOR_MAP_MAJOR_TYPE = 5;

// Whether the refused bytes can be what a rewrite cut short left of a document: nothing, or the start of
// the map that every document is, ending inside it. Any other first byte makes the file something else
// (a text file's first byte opens a CBOR string longer than the file, so the decoder runs out of input
// there too), which nothing may replace.
bool couldBeCutDocument(const std::vector<std::uint8_t>& bytes, const ValueResult<boost::json::value>& decoded)
{
    if (bytes.empty()) {
        return true;
    }
    // A map's first byte has 5 in its top three bits; for example, 0xA3, a three-entry map, shifts
    // down to 5. Both conditions must hold, so a map that fails for any reason other than running
    // out of input is not treated as damaged.
    return bytes.front() >> 5 == CBOR_MAP_MAJOR_TYPE && isCborInputEnded(decoded.getSpecificInfo());
}

ValueResult<boost::json::object> decodeScalars(const boost::json::object& document)
{
    using Object = boost::json::object;
    const boost::json::value* stored = document.if_contains(SCALARS_KEY);
    if (stored == nullptr) {
        return ValueResult<Object>::createError(INVALID, core::format("missing key: {}", SCALARS_KEY));
    }
    const ValueResult<std::vector<std::uint8_t>> bytes = readJsonBufferKey(*stored, INVALID, SCALARS_KEY);
    if (!bytes.isOk()) {
        return errorAs<Object>(bytes);
    }
    // The scalars are a CBOR document inside a byte buffer, so they get a second parse. A failure
    // here returns that parse's own error, never the damaged marker.
    const ValueResult<boost::json::value> scalars = parseCbor(bytes.value());
    if (!scalars.isOk()) {
        return errorAs<Object>(scalars);
    }
    if (!scalars.value().is_object()) {
        return ValueResult<Object>::createError(INVALID, "decoded bolometer_scalars is not an object");
    }
    return scalars.value().get_object();
}

} // namespace

std::string presetMetadataPath(unsigned int presetIndex)
{
    return core::format("/presets/{}/metadata.cbor", presetIndex);
}

ValueResult<boost::json::object> readBolometerScalars(const boost::json::object& document)
{
    try {
        return decodeScalars(document);
    } catch (const std::exception& error) {
        // Any std::exception raised while decoding the scalars becomes an INVALID error with the
        // exception text as detail.
        return ValueResult<boost::json::object>::createError(INVALID, error.what());
    }
}

ValueResult<unsigned int> readBolometerScalar(const boost::json::object& document, const std::string& key,
                                              unsigned int defaultValue)
{
    const ValueResult<boost::json::object> scalars = readBolometerScalars(document);
    if (!scalars.isOk()) {
        return errorAs<unsigned int>(scalars);
    }
    // Only a missing key falls back to the default. A present key of another type, or scalars that
    // cannot be decoded, is still an error.
    if (!scalars.value().contains(key)) {
        return defaultValue;
    }
    return readPresetMetadataValue<unsigned int>(scalars.value(), key);
}

VoidResult writeBolometerScalar(boost::json::object& document, const std::string& key, unsigned int value)
{
    ValueResult<boost::json::object> scalars = readBolometerScalars(document);
    if (!scalars.isOk()) {
        return scalars.toVoidResult();
    }
    // The whole scalar map is decoded, changed and re-encoded, so the other keys survive. If
    // decoding or encoding fails, the document is left as it was.
    boost::json::object changed = scalars.value();
    changed[key] = std::uint64_t{value};
    return storeBolometerScalars(document, changed);
}

VoidResult storeBolometerScalars(boost::json::object& document, const boost::json::object& scalars)
{
    const ValueResult<std::vector<std::uint8_t>> bytes = encodeCbor(scalars);
    if (!bytes.isOk()) {
        return bytes.toVoidResult();
    }
    document[SCALARS_KEY] = binaryToJsonBuffer(bytes.value());
    return VoidResult::createOk();
}

ValueResult<boost::posix_time::ptime> readPresetTimestamp(const boost::json::object& document)
{
    using Time = boost::posix_time::ptime;
    const ValueResult<std::uint64_t> stored = readPresetMetadataValue<std::uint64_t>(document, "timestamp_ms");
    if (!stored.isOk()) {
        return errorAs<Time>(stored);
    }
    // Checked before the cast below. For example, 1500 gives the epoch plus 1.5 seconds.
    if (stored.value() > maximumTimestampMs()) {
        return ValueResult<Time>::createError(INVALID_TIMESTAMP, core::format("timestamp_ms: {}", stored.value()));
    }
    const auto milliseconds = static_cast<std::int64_t>(stored.value());
    return unixEpoch() + boost::posix_time::milliseconds(milliseconds);
}

VoidResult writePresetTimestamp(boost::json::object& document, const boost::posix_time::ptime& time)
{
    // Minus infinity is tested first so that it reports the same "before Unix epoch" message as a
    // finite earlier time.
    if (time.is_neg_infinity()) {
        return VoidResult::createError(INVALID_TIMESTAMP, "timestamp is before Unix epoch");
    }
    if (time.is_special()) {
        // Not-a-date-time and plus infinity have no millisecond count; storing one would be a lie.
        return VoidResult::createError(INVALID_TIMESTAMP, "timestamp is not a valid time");
    }
    const std::int64_t microseconds = (time - unixEpoch()).total_microseconds();
    if (microseconds < 0) {
        return VoidResult::createError(INVALID_TIMESTAMP, "timestamp is before Unix epoch");
    }
    // Microseconds is non-negative here and the division truncates, so sub-millisecond parts are
    // dropped: 1999 microseconds are stored as 1.
    document["timestamp_ms"] = static_cast<std::uint64_t>(microseconds / 1000);
    return VoidResult::createOk();
}

VoidResult validatePresetMetadata(const boost::json::object& document)
{
    if (const VoidResult checked = checkDocument(document); !checked.isOk()) {
        return checked;
    }
    // The limit applies to the encoded bytes, so the whole document is encoded just to measure it.
    // A size of exactly PRESET_METADATA_MAX_SIZE passes.
    const ValueResult<std::vector<std::uint8_t>> encoded = encodeCbor(document);
    if (!encoded.isOk()) {
        return encoded.toVoidResult();
    }
    if (encoded.value().size() > PRESET_METADATA_MAX_SIZE) {
        return VoidResult::createError("Preset metadata too large!",
                                       core::format("encoded size: {} max encoded CBOR size: {}",
                                                    encoded.value().size(), PRESET_METADATA_MAX_SIZE));
    }
    return VoidResult::createOk();
}

ValueResult<boost::json::object> readPresetMetadata(connection::IDeviceInterface* device, unsigned int presetIndex)
{
    using Object = boost::json::object;
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return errorAs<Object>(files);
    }
    const ValueResult<std::vector<std::uint8_t>> bytes =
        files.value()->readFile(presetMetadataPath(presetIndex), ProgressController());
    if (!bytes.isOk()) {
        return errorAs<Object>(bytes);
    }
    const ValueResult<boost::json::value> decoded = parseCbor(bytes.value());
    // Only a failed parse can count as damaged. A complete document with the wrong kind or bad
    // scalars is a plain error, which readOrCreatePresetMetadata returns rather than replacing.
    if (!decoded.isOk() && couldBeCutDocument(bytes.value(), decoded)) {
        // The damaged error keeps the parser's message and detail, adding only the marker.
        return ValueResult<Object>::createError(decoded.getMessage(), decoded.getDetail(), &DAMAGED);
    }
    if (!decoded.isOk()) {
        return errorAs<Object>(decoded);
    }
    if (!decoded.value().is_object()) {
        return ValueResult<Object>::createError(
            INVALID, boost::json::make_error_code(boost::json::error::not_object).message());
    }
    Object document = decoded.value().get_object();
    if (const VoidResult checked = checkDocument(document); !checked.isOk()) {
        return errorAs<Object>(checked);
    }
    return document;
}

bool isDamagedPresetMetadata(const ResultSpecificInfo* info)
{
    // A null pointer or any other info compares unequal, so results without specific info are
    // never damaged.
    return info == &DAMAGED;
}

VoidResult writePresetMetadata(connection::IDeviceInterface* device, unsigned int presetIndex,
                               const boost::json::object& document)
{
    // Validation comes before the file system interface is fetched, so an invalid document never
    // opens the file.
    if (const VoidResult valid = validatePresetMetadata(document); !valid.isOk()) {
        return valid;
    }
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return files.toVoidResult();
    }
    return writeDeviceCborFileCreatingDirectory(*files.value(), presetMetadataPath(presetIndex), document,
                                                ProgressController());
}

ValueResult<boost::json::object> createPresetMetadata(const PresetId& id, const std::string& focusToken)
{
    using Object = boost::json::object;
    // A new document starts at timestamp 0, which is the epoch, and the current bolometer kind.
    // The identity is set before the scalars, so a bad identity fails first.
    Object document{{"timestamp_ms", std::uint64_t{0}}, {"bolometer_kind", PRESET_BOLOMETER_KIND}};
    if (const VoidResult identity = setPresetMetadataId(document, id, focusToken); !identity.isOk()) {
        return errorAs<Object>(identity);
    }
    const Object scalars{{"gsk", std::uint64_t{PRESET_DEFAULT_GSK}},
                         {"gfid", std::uint64_t{PRESET_DEFAULT_GFID}},
                         {"cint", std::uint64_t{PRESET_DEFAULT_CINT}},
                         {"tint", std::uint64_t{PRESET_DEFAULT_TINT}}};
    if (const VoidResult stored = storeBolometerScalars(document, scalars); !stored.isOk()) {
        return errorAs<Object>(stored);
    }
    return document;
}

ValueResult<boost::json::object> readOrCreatePresetMetadata(connection::IDeviceInterface* device,
                                                            unsigned int presetIndex, const PresetId& id,
                                                            const std::string& focusToken,
                                                            const PresetMetadataReader& readStored)
{
    using Object = boost::json::object;
    // The fresh document is built before any device access, so a bad identity or focus token fails
    // without touching the device.
    ValueResult<Object> created = createPresetMetadata(id, focusToken);
    if (!created.isOk()) {
        return created;
    }
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return errorAs<Object>(files);
    }
    const std::string directory = presetDirectory(presetIndex);
    if (const VoidResult made = createDeviceDirectories(*files.value(), directory); !made.isOk()) {
        return errorAs<Object>(made);
    }
    const auto entries = files.value()->listDirectory(directory, false, ProgressController());
    if (!entries.isOk()) {
        return errorAs<Object>(entries);
    }
    const auto isMetadata = [](const connection::DirectoryEntry& entry) { return entry.name == "metadata.cbor"; };
    // Presence is decided from the listing. readStored runs only when a file named metadata.cbor
    // exists; with none, the fresh document is returned without a read.
    const bool stored = std::any_of(entries.value().begin(), entries.value().end(), isMetadata);
    if (!stored) {
        return created;
    }
    ValueResult<Object> read = readStored(device, presetIndex);
    // A damaged stored file is replaced by the fresh document. Any other failure, such as a wrong
    // kind, is returned as the error.
    return isDamagedPresetMetadata(read.getSpecificInfo()) ? created : read;
}

} // namespace core
