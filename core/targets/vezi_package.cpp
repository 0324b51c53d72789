#include "core/targets/vezi_package.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include "core/base/format.h"
#include "core/base/regular_file.h"
#include "core/base/sha256_hex.h"
#include "core/base/string_helpers.h"
#include "core/models/dod640/memory_space_dod640.h"
#include "core/targets/vezi_restrictions.h"
#include "core/targets/zip_handles.h"
#include "core/targets/zip_member_bytes.h"
#include "core/types/address_range.h"
#include "core/types/device_types.h"

namespace core {

namespace {

namespace fs = std::filesystem;

const char* const READ_ERROR = "Read firmware error!";
const char* const DATA_ERROR = "Read firmware data error!";
const char* const NEWER_FORMAT_ERROR = "Read firmware data error! Please update application to newest version.";
const char* const VERSION_ERROR = "Invalid version format!";
const char* const CONFIG_NAME = "config.json";

constexpr std::size_t CONFIG_KEY_COUNT = 7;
constexpr std::size_t UPDATE_FILE_KEY_COUNT = 3;
constexpr std::int64_t NEWEST_PACKAGE_FORMAT = 1;
constexpr std::size_t PART_ALIGNMENT = 4;

template <typename T>
ValueResult<T> readError(std::string detail)
{
    return ValueResult<T>::createError(READ_ERROR, std::move(detail));
}

VoidResult readFailure(std::string detail)
{
    return VoidResult::createError(READ_ERROR, std::move(detail));
}

// A name from the package may only name a place inside the package: relative, and no ".." that climbs
// above its root once the name is normalised.
bool staysInside(const std::string& name)
{
    const fs::path path(name);
    if (path.has_root_path()) {
        return false;
    }
    const fs::path normal = path.lexically_normal();
    return normal.empty() || *normal.begin() != "..";
}

std::string leavesDirectoryDetail(const std::string& name)
{
    return format("file name {} leads out of the package", name);
}

// Both 640-class models run loaders with one memory map, so a package is placed against it whatever
// model it names; the update checks its parts again against the connected model's own map.
const MemorySpace640& loaderSpace()
{
    static const MemorySpaceDod640 space(DeviceTypeDod640::LOADER);
    return space;
}

// The flash region of the map that holds the address, if any.
const MemoryDescriptor640* flashRegionAt(const MemorySpace640& space, std::uint32_t address)
{
    for (const MemoryDescriptor640& region : space.descriptors()) {
        if (region.type == MemoryType640::FLASH && address >= region.first && address <= region.last) {
            return &region;
        }
    }
    return nullptr;
}

// The member files of an opened package by name. A name is looked up in its normal form, as the file
// system resolved it when packages were unpacked to disk, and of two members with the same normal name
// the later one counts. Folder entries are not files.
class PackageMembers {
public:
    PackageMembers(zip_t* archive, std::string packagePath) : archive_(archive), packagePath_(std::move(packagePath))
    {
    }

    // Every member name is checked, so a package with one hostile name is refused as a whole.
    VoidResult index()
    {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t index = 0; index < count; ++index) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
                (stat.valid & ZIP_STAT_NAME) == 0 || stat.name == nullptr) {
                return VoidResult::createError("Failed to open file in zip archive.", packagePath_);
            }
            const std::string name(stat.name);
            if (!staysInside(name)) {
                return VoidResult::createError(READ_ERROR, leavesDirectoryDetail(name));
            }
            if (!name.ends_with('/')) {
                files_[normalName(name)] = static_cast<zip_uint64_t>(index);
            }
        }
        return VoidResult::createOk();
    }

    // The index of the file member of that name; none when there is none.
    std::optional<zip_uint64_t> find(const std::string& name) const
    {
        const auto found = files_.find(normalName(name));
        if (found == files_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // The size the archive's directory gives the member: the packager's word, known before the member
    // is read.
    std::optional<std::uint64_t> declaredSize(zip_uint64_t index) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            return std::nullopt;
        }
        return stat.size;
    }

    ZipMemberBytes read(zip_uint64_t index, std::size_t limit) const { return readZipMember(archive_, index, limit); }

    // The member's bytes; none when no file member has the name.
    std::optional<ZipMemberBytes> read(const std::string& name, std::size_t limit) const
    {
        const std::optional<zip_uint64_t> index = find(name);
        if (!index) {
            return std::nullopt;
        }
        return read(*index, limit);
    }

    // How a member is named in messages: its path inside the package file.
    std::string pathOf(const std::string& name) const { return (fs::path(packagePath_) / name).string(); }

private:
    static std::string normalName(const std::string& name) { return fs::path(name).lexically_normal().string(); }

    zip_t* archive_;
    std::string packagePath_;
    std::map<std::string, zip_uint64_t> files_;
};

ValueResult<std::string> readConfigText(const PackageMembers& members, std::size_t cap)
{
    using Result = ValueResult<std::string>;
    const std::string path = members.pathOf(CONFIG_NAME);
    // Bytes read before a read error are kept, as for a part: the checks of what they hold decide.
    const std::optional<ZipMemberBytes> config = members.read(CONFIG_NAME, cap);
    if (!config) {
        return Result::createError(DATA_ERROR, format("unable to open file {}", path));
    }
    if (config->outcome == ZipMemberBytes::Outcome::OPEN_FAILED) {
        return Result::createError("Failed to open file in zip archive.", path);
    }
    if (config->outcome == ZipMemberBytes::Outcome::TOO_LARGE) {
        return readError<std::string>(format("file {} is larger than {} bytes", CONFIG_NAME, cap));
    }
    return std::string(config->bytes.begin(), config->bytes.end());
}

// What the configuration says of one part, with the member that holds it: all a part is checked by
// before any member is read.
struct PartEntry {
    std::string hash;
    std::string filename;
    std::uint32_t address = 0;
    const MemoryDescriptor640* region = nullptr;
    zip_uint64_t member = 0;
    std::optional<std::uint64_t> declaredSize;
};

VoidResult describeUpdateFile(const boost::json::value& element, const PackageMembers& members, PartEntry& entry)
{
    if (!element.is_object()) {
        return readFailure("update_files is not an array of json objects");
    }
    const boost::json::object& object = element.get_object();
    if (object.size() != UPDATE_FILE_KEY_COUNT) {
        return readFailure(format("update_files has an object whose keys are not equal to {}, found: {}, expected: {}",
                                UPDATE_FILE_KEY_COUNT, object.size(), UPDATE_FILE_KEY_COUNT));
    }
    std::array<std::string, 3> texts;
    const std::array<std::string_view, 3> keys = {"hash", "filename", "address"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ValueResult<std::string> text = readJsonStringKey(object, keys[i]);
        if (!text.isOk()) {
            return text.toVoidResult();
        }
        texts[i] = text.value();
    }
    auto& [hash, filename, address] = texts;
    if (!staysInside(filename)) {
        return readFailure(leavesDirectoryDetail(filename));
    }

    // The address comes first: it decides how many bytes the part may have, so a part that could never
    // be written is refused before any of it is inflated.
    const ValueResult<AddressRange> start = parseAddressRange(address, 1);
    if (!start.isOk()) {
        return start.toVoidResult();
    }
    const std::uint32_t first = start.value().firstAddress;
    const MemoryDescriptor640* region = flashRegionAt(loaderSpace(), first);
    if (region == nullptr) {
        return checkFlashPlacement(loaderSpace(), filename, first, 1);
    }
    const std::optional<zip_uint64_t> member = members.find(filename);
    if (!member) {
        return readFailure("unable to read extracted update data");
    }
    entry = PartEntry{std::move(hash), std::move(filename), first, region, *member, members.declaredSize(*member)};
    return VoidResult::createOk();
}

// Where a part lies, as far as it is known: a part of unknown size is only a start address.
struct PartExtent {
    const std::string* filename;
    std::uint32_t address;
    std::optional<std::uint64_t> size;
};

// No two parts share a byte of flash: the later one would be written over the earlier after that was
// checked, and the update would report success with the flash holding neither as packaged. Two parts
// at one address overlap whatever their sizes, a part named twice among them.
VoidResult checkPartsApart(std::vector<PartExtent> parts)
{
    std::stable_sort(parts.begin(), parts.end(),
                     [](const PartExtent& a, const PartExtent& b) { return a.address < b.address; });
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const PartExtent& before = parts[i - 1];
        const PartExtent& after = parts[i];
        const std::uint64_t gap = after.address - before.address;
        if (gap == 0 || (before.size && *before.size > gap)) {
            const std::string size = before.size ? format(" of {} bytes", *before.size) : std::string();
            return readFailure(format("file {}{} at {} overlaps file {} at {}", *before.filename, size,
                                      toHexString(before.address), *after.filename, toHexString(after.address)));
        }
    }
    return VoidResult::createOk();
}

// The part is filled in place, so its bytes are never copied on their way into the package. It is read
// no further than the next part's address: its bytes never reach another part's flash, and all the
// parts together never hold more than the loader's flash.
VoidResult readPart(const PartEntry& entry, const PackageMembers& members, std::size_t cap,
                    const PartEntry* next, UpdateData& part)
{
    const std::string& filename = entry.filename;
    const std::uint32_t first = entry.address;
    const std::size_t flashRoom = std::min(std::size_t{entry.region->last} - first + 1, cap);
    const std::size_t room = next == nullptr ? flashRoom : std::min<std::size_t>(flashRoom, next->address - first);
    // A member that ends in a read error keeps the bytes read before it: the size and digest checks
    // below refuse a part that is short or damaged, and accept one whose declared size alone was wrong.
    ZipMemberBytes read = members.read(entry.member, room);
    if (read.outcome == ZipMemberBytes::Outcome::OPEN_FAILED) {
        return readFailure("unable to read extracted update data");
    }
    if (read.outcome == ZipMemberBytes::Outcome::TOO_LARGE) {
        if (room < flashRoom) {
            return readFailure(format("file {} of more than {} bytes at {} overlaps file {} at {}", filename, room,
                                      toHexString(first), next->filename, toHexString(next->address)));
        }
        return readFailure(
            format("file {} is larger than the {} bytes of flash from {} on", filename, room, toHexString(first)));
    }
    const std::vector<std::uint8_t>& data = read.bytes;
    if (data.empty()) {
        return readFailure(format("file {} is of size 0, or does not exist in the .vezi file", filename));
    }

    const std::string digest = sha256Hex(data);
    if (toPrintableUpper(digest) != toPrintableUpper(entry.hash)) {
        return readFailure(format("hashes do not match between {} and config, expected: {}, got: {}", filename,
                                  entry.hash, digest));
    }
    if (data.size() % PART_ALIGNMENT != 0) {
        return VoidResult::createError(DATA_ERROR,
                                       format("invalid alignment: {} must be {} multiple", data.size(), PART_ALIGNMENT));
    }
    const VoidResult placed = checkFlashPlacement(loaderSpace(), filename, first, data.size());
    if (!placed.isOk()) {
        return placed;
    }
    part = UpdateData{entry.hash, filename, first, std::move(read.bytes)};
    return VoidResult::createOk();
}

// Every entry is checked and the parts' ranges by their declared sizes before any part is read, so
// parts that overlap (a part named twice among them) are refused without a byte inflated.
VoidResult readUpdateFiles(const boost::json::object& configuration, const PackageMembers& members, std::size_t cap,
                           std::vector<UpdateData>& updates)
{
    const boost::json::array& elements = configuration.at("update_files").as_array();
    if (elements.empty()) {
        return readFailure("update_files is empty");
    }
    std::vector<PartEntry> entries(elements.size());
    std::vector<PartExtent> declared;
    declared.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const VoidResult described = describeUpdateFile(elements[i], members, entries[i]);
        if (!described.isOk()) {
            return readFailure(described.getDetail());
        }
        declared.push_back({&entries[i].filename, entries[i].address, entries[i].declaredSize});
    }
    if (const VoidResult apart = checkPartsApart(std::move(declared)); !apart.isOk()) {
        return apart;
    }

    std::vector<const PartEntry*> byAddress;
    byAddress.reserve(entries.size());
    for (const PartEntry& entry : entries) {
        byAddress.push_back(&entry);
    }
    std::sort(byAddress.begin(), byAddress.end(),
              [](const PartEntry* a, const PartEntry* b) { return a->address < b->address; });
    updates.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Start addresses are distinct by now: the next one up bounds the part.
        const auto after = std::upper_bound(byAddress.begin(), byAddress.end(), entries[i].address,
                                            [](std::uint32_t address, const PartEntry* entry) {
                                                return address < entry->address;
                                            });
        const PartEntry* next = after == byAddress.end() ? nullptr : *after;
        const VoidResult update = readPart(entries[i], members, cap, next, updates[i]);
        if (!update.isOk()) {
            updates.clear();
            return readFailure(update.getDetail());
        }
    }
    return VoidResult::createOk();
}

// Parses and checks the configuration and reads the parts it names. Checks run in a fixed order and
// the first failure is returned.
ValueResult<FirmwareDod640> parseVazUpdateConfig(const std::string& text, const PackageMembers& members,
                                                 std::size_t partCap)
{
    using Result = ValueResult<FirmwareDod640>;
    FirmwareDod640 package;
    package.config = boost::json::parse(text).as_object();
    const boost::json::object& config = package.config;

    if (config.size() != CONFIG_KEY_COUNT) {
        return Result::createError(NEWER_FORMAT_ERROR,
                                   format("found {} json keys, expected: {}", config.size(), CONFIG_KEY_COUNT));
    }
    if (config.at("vezi_version").as_int64() > NEWEST_PACKAGE_FORMAT) {
        return Result::createError(NEWER_FORMAT_ERROR,
                                   format("found {} json keys, expected: {}", config.size(), CONFIG_KEY_COUNT));
    }

    // Every check runs, so the parts are read and digested even when an earlier key is bad; the first
    // failure in this order is the one reported.
    const VoidResult parts = readUpdateFiles(config, members, partCap, package.updates);
    const VoidResult failure = firstFailure({
        readJsonStringKey(config, "device").toVoidResult(),
        FirmwareDod640::parseDeviceType(config).toVoidResult(),
        FirmwareDod640::readVersionKey(config).toVoidResult(),
        readJsonArrayKey(config, "main_restrictions").toVoidResult(),
        readJsonArrayKey(config, "loader_restrictions").toVoidResult(),
        parts,
    });
    if (!failure.isOk()) {
        return errorAs<FirmwareDod640>(failure);
    }
    return Result(std::move(package));
}

} // namespace

ValueResult<FirmwareDod640> readVazUpdatePackage(const std::string& path)
{
    if (!path.ends_with(".vezi")) {
        return ValueResult<FirmwareDod640>::createError("File is not .vezi!", "");
    }
    return extractVazUpdatePackage(path);
}

ValueResult<FirmwareDod640> extractVazUpdatePackage(const std::string& path, const VeziReadLimits& limits)
{
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) {
        return ValueResult<FirmwareDod640>::createError("Failed to open VEZI file.",
                                                        format("file: {} is a folder", path));
    }
    // A device or a pipe is refused before it is opened for reading: it may never end, or block the open.
    RegularFile file = openRegularFile(path);
    if (file.outcome == RegularFileOutcome::NOT_REGULAR) {
        return ValueResult<FirmwareDod640>::createError("Failed to open VEZI file.",
                                                        format("file: {} is not a regular file", path));
    }
    // The archive library's own codes for a file it cannot open.
    int zipError = file.outcome == RegularFileOutcome::NOT_FOUND ? ZIP_ER_NOENT : ZIP_ER_OPEN;
    const ZipArchive archive(file.outcome == RegularFileOutcome::OK ? zip_fdopen(file.descriptor.get(), 0, &zipError)
                                                                      : nullptr);
    if (!archive) {
        return ValueResult<FirmwareDod640>::createError("Failed to open VEZI file.",
                                                        format("libzip error: {}", zipError));
    }
    // The archive closes the descriptor from now on.
    file.descriptor.release();
    PackageMembers members(archive.get(), path);
    const VoidResult indexed = members.index();
    if (!indexed.isOk()) {
        return errorAs<FirmwareDod640>(indexed);
    }
    const ValueResult<std::string> config = readConfigText(members, limits.configBytes);
    if (!config.isOk()) {
        return errorAs<FirmwareDod640>(config);
    }
    return parseVazUpdateConfig(config.value(), members, limits.partBytes);
}

ValueResult<std::string> readJsonStringKey(const boost::json::object& object, std::string_view key)
{
    const boost::json::value* member = object.if_contains(key);
    if (member == nullptr) {
        return readError<std::string>(format("key: {} not found", key));
    }
    if (!member->is_string()) {
        return readError<std::string>(
            format("key: {} not string, is type: {}", key, boost::json::to_string(member->kind())));
    }
    return std::string(member->get_string());
}

ValueResult<boost::json::array> readJsonArrayKey(const boost::json::object& object, std::string_view key)
{
    const boost::json::value* member = object.if_contains(key);
    if (member == nullptr) {
        return readError<boost::json::array>(format("key: {} not found", key));
    }
    if (!member->is_array()) {
        return readError<boost::json::array>(
            format("key: {} not array, is type: {}", key, boost::json::to_string(member->kind())));
    }
    for (const boost::json::value& element : member->get_array()) {
        const VoidResult restriction = parseRestriction(element);
        if (!restriction.isOk()) {
            return errorAs<boost::json::array>(restriction);
        }
    }
    return member->get_array();
}

VoidResult checkFlashPlacement(const MemorySpace640& loaderSpace, const std::string& filename,
                               std::uint32_t address, std::size_t size)
{
    const MemoryDescriptor640* region = flashRegionAt(loaderSpace, address);
    if (region == nullptr) {
        return readFailure(format("file {} at {} is outside the loader's flash", filename, toHexString(address)));
    }
    if (address % region->alignment != 0 || size % region->alignment != 0) {
        return readFailure(format("file {} of {} bytes at {} is not aligned to {} bytes", filename, size,
                                  toHexString(address), region->alignment));
    }
    if (size == 0 || size - 1 > std::size_t{region->last} - address) {
        return readFailure(format("file {} of {} bytes at {} does not fit the flash up to {}", filename, size,
                                  toHexString(address), toHexString(region->last)));
    }
    return VoidResult::createOk();
}

VoidResult FirmwareDod640::checkPartsInFlash(const MemorySpace640& loaderSpace) const
{
    std::vector<PartExtent> extents;
    extents.reserve(updates.size());
    for (const UpdateData& part : updates) {
        const VoidResult placed = checkFlashPlacement(loaderSpace, part.filename, part.address, part.data.size());
        if (!placed.isOk()) {
            return placed;
        }
        extents.push_back({&part.filename, part.address, part.data.size()});
    }
    return checkPartsApart(std::move(extents));
}

ValueResult<int> FirmwareDod640::parseDeviceType(const boost::json::object& configuration)
{
    const ValueResult<std::string> plugin = readJsonStringKey(configuration, "plugin");
    if (!plugin.isOk()) {
        return errorAs<int>(plugin);
    }
    const auto* entry =
        std::find_if(firmwareDeviceTypeNames.begin(), firmwareDeviceTypeNames.end(),
                     [&](const FirmwareDeviceTypeName& candidate) { return candidate.name == plugin.value(); });
    if (entry == firmwareDeviceTypeNames.end()) {
        return readError<int>(format("unknown device type: {}", plugin.value()));
    }
    return static_cast<int>(entry->type);
}

int FirmwareDod640::getDeviceType() const
{
    return parseDeviceType(config).value();
}

ValueResult<Version> FirmwareDod640::readVersionKey(const boost::json::object& configuration)
{
    const ValueResult<std::string> text = readJsonStringKey(configuration, "version");
    if (!text.isOk()) {
        return errorAs<Version>(text);
    }
    return parseVersion(text.value());
}

ValueResult<Version> FirmwareDod640::parseVersion(const std::string& text)
{
    const std::vector<std::string_view> parts = splitText(text, '.');
    if (parts.size() != 3) {
        return ValueResult<Version>::createError(VERSION_ERROR, format("parts: {} expected: {}", parts.size(), 3));
    }
    std::array<std::uint32_t, 3> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (readLeadingUint32(parts[i], numbers[i]) != NumberError::NONE) {
            return ValueResult<Version>::createError(VERSION_ERROR, format("not valid integer: '{}'", parts[i]));
        }
    }
    return Version(numbers[0], numbers[1], numbers[2]);
}

} // namespace core
