#include "core/targets/vezi_package.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include <zip.h>

#include "core/base/format.h"
#include "core/base/private_directory.h"
#include "core/base/sha256_hex.h"
#include "core/base/string_helpers.h"
#include "core/types/address_range.h"
#include "core/targets/vezi_restrictions.h"
#include "core/targets/zip_handles.h"

namespace core {

namespace {

namespace fs = std::filesystem;

const char* const READ_ERROR = "Read firmware error!";
const char* const DATA_ERROR = "Read firmware data error!";
const char* const NEWER_FORMAT_ERROR = "Read firmware data error! Please update application to newest version.";
const char* const VERSION_ERROR = "Invalid version format!";

constexpr std::size_t CONFIG_KEY_COUNT = 7;
constexpr std::size_t UPDATE_FILE_KEY_COUNT = 3;
constexpr std::int64_t NEWEST_PACKAGE_FORMAT = 1;
constexpr std::size_t PART_ALIGNMENT = 4;
// Members are copied in chunks of this size, whatever size the archive declares for them.
constexpr std::size_t COPY_CHUNK = 64 * 1024;

template <typename T>
ValueResult<T> readError(std::string detail)
{
    return ValueResult<T>::createError(READ_ERROR, std::move(detail));
}

// A name from the package may only place a file inside the extraction directory: relative, and no ".."
// that climbs above the directory once the name is normalised.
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

std::optional<std::string> memberName(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 || stat.name == nullptr) {
        return std::nullopt;
    }
    return std::string(stat.name);
}

VoidResult memberOpenError()
{
    return VoidResult::createError("Failed to open file in zip archive.", "");
}

// Copies one member to its file by the bytes really read, so a member that declares a size it does not
// hold costs neither memory nor time. A short read or a failed write is left to the part checks, which
// refuse a missing or damaged part.
VoidResult extractMember(zip_t* archive, zip_uint64_t index, const fs::path& target, std::vector<char>& chunk)
{
    const ZipMember member(zip_fopen_index(archive, index, 0));
    if (!member) {
        return memberOpenError();
    }
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    while (out) {
        const zip_int64_t read = zip_fread(member.get(), chunk.data(), chunk.size());
        if (read <= 0) {
            break;
        }
        out.write(chunk.data(), static_cast<std::streamsize>(read));
    }
    return VoidResult::createOk();
}

// Every member name is checked before the first file is written, so a refused package leaves nothing.
VoidResult extractArchive(zip_t* archive, const fs::path& directory)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<std::string> names;
    for (zip_int64_t index = 0; index < count; ++index) {
        std::optional<std::string> name = memberName(archive, static_cast<zip_uint64_t>(index));
        if (!name) {
            return memberOpenError();
        }
        if (!staysInside(*name)) {
            return VoidResult::createError(READ_ERROR, leavesDirectoryDetail(*name));
        }
        names.push_back(std::move(*name));
    }

    std::vector<char> chunk(COPY_CHUNK);
    for (std::size_t index = 0; index < names.size(); ++index) {
        const fs::path target = directory / names[index];
        if (names[index].ends_with('/')) {
            fs::create_directories(target);
            continue;
        }
        const VoidResult extracted = extractMember(archive, index, target, chunk);
        if (!extracted.isOk()) {
            return extracted;
        }
    }
    return VoidResult::createOk();
}

} // namespace

ValueResult<FirmwareDod640> readVazUpdatePackage(const std::string& path)
{
    if (!path.ends_with(".vezi")) {
        return ValueResult<FirmwareDod640>::createError("File is not .vezi!", "");
    }
    return extractVazUpdatePackage(path);
}

ValueResult<FirmwareDod640> extractVazUpdatePackage(const std::string& path)
{
    // A directory of its own for each read: no other user can plant files in it, concurrent reads
    // cannot disturb each other, and nothing outside it is ever removed.
    const PrivateDirectory directory("zrnupdate");

    int zipError = 0;
    const ZipArchive archive(zip_open(path.c_str(), 0, &zipError));
    if (!archive) {
        return ValueResult<FirmwareDod640>::createError("Failed to open VEZI file.",
                                                        format("libzip error: {}", zipError));
    }
    const VoidResult extracted = extractArchive(archive.get(), directory.path());
    if (!extracted.isOk()) {
        return errorAs<FirmwareDod640>(extracted);
    }

    const ValueResult<boost::json::object> config = parseVazUpdateConfig((directory.path() / "config.json").string());
    if (!config.isOk()) {
        return errorAs<FirmwareDod640>(config);
    }
    const ValueResult<std::string> device = readJsonStringKey(config.value(), "device");
    if (!device.isOk()) {
        return errorAs<FirmwareDod640>(device);
    }
    ValueResult<std::vector<UpdateData>> updates = readUpdateFiles(config.value(), directory.path());
    if (!updates.isOk()) {
        return errorAs<FirmwareDod640>(updates);
    }
    return FirmwareDod640{updates.value(), config.value()};
}

ValueResult<boost::json::object> parseVazUpdateConfig(const std::string& path)
{
    using Result = ValueResult<boost::json::object>;
    std::ifstream in(path);
    if (!in) {
        return Result::createError(DATA_ERROR, format("unable to open file {}", path));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const boost::json::object config = boost::json::parse(text).as_object();

    if (config.size() != CONFIG_KEY_COUNT) {
        return Result::createError(NEWER_FORMAT_ERROR,
                                   format("found {} json keys, expected: {}", config.size(), CONFIG_KEY_COUNT));
    }
    if (config.at("vezi_version").as_int64() > NEWEST_PACKAGE_FORMAT) {
        return Result::createError(NEWER_FORMAT_ERROR,
                                   format("found {} json keys, expected: {}", config.size(), CONFIG_KEY_COUNT));
    }

    // Every check runs, so the part files are read and digested even when an earlier key is bad; the
    // first failure in this order is the one reported.
    const VoidResult failure = firstFailure({
        readJsonStringKey(config, "device").toVoidResult(),
        FirmwareDod640::parseDeviceType(config).toVoidResult(),
        FirmwareDod640::readVersionKey(config).toVoidResult(),
        readJsonArrayKey(config, "main_restrictions").toVoidResult(),
        readJsonArrayKey(config, "loader_restrictions").toVoidResult(),
        readUpdateFiles(config, fs::path(path).parent_path()).toVoidResult(),
    });
    if (!failure.isOk()) {
        return errorAs<boost::json::object>(failure);
    }
    return config;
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

ValueResult<std::vector<UpdateData>> readUpdateFiles(const boost::json::object& configuration,
                                                     const std::filesystem::path& directory)
{
    using Result = ValueResult<std::vector<UpdateData>>;
    const boost::json::array& elements = configuration.at("update_files").as_array();
    if (elements.empty()) {
        return readError<std::vector<UpdateData>>("update_files is empty");
    }
    std::vector<UpdateData> updates;
    for (const boost::json::value& element : elements) {
        ValueResult<UpdateData> update = readUpdateFile(element, directory);
        if (!update.isOk()) {
            return readError<std::vector<UpdateData>>(update.getDetail());
        }
        updates.push_back(update.value());
    }
    return Result(std::move(updates));
}

ValueResult<UpdateData> readUpdateFile(const boost::json::value& element, const std::filesystem::path& directory)
{
    using Result = ValueResult<UpdateData>;
    if (!element.is_object()) {
        return readError<UpdateData>("update_files is not an array of json objects");
    }
    const boost::json::object& object = element.get_object();
    if (object.size() != UPDATE_FILE_KEY_COUNT) {
        return readError<UpdateData>(
            format("update_files has an object whose keys are not equal to {}, found: {}, expected: {}",
                   UPDATE_FILE_KEY_COUNT, object.size(), UPDATE_FILE_KEY_COUNT));
    }
    std::array<std::string, 3> texts;
    const std::array<std::string_view, 3> keys = {"hash", "filename", "address"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ValueResult<std::string> text = readJsonStringKey(object, keys[i]);
        if (!text.isOk()) {
            return errorAs<UpdateData>(text);
        }
        texts[i] = text.value();
    }
    const auto& [hash, filename, address] = texts;
    if (!staysInside(filename)) {
        return readError<UpdateData>(leavesDirectoryDetail(filename));
    }

    const fs::path file = directory / filename;
    std::error_code ignored;
    std::ifstream in;
    if (fs::is_regular_file(file, ignored)) {
        in.open(file, std::ios::binary);
    }
    if (!in.is_open()) {
        return readError<UpdateData>("unable to read extracted update data");
    }
    const std::uintmax_t size = fs::file_size(file, ignored);
    if (size == 0 || size == static_cast<std::uintmax_t>(-1)) {
        return readError<UpdateData>(
            format("file {} is of size 0, or does not exist in the .vezi file", filename));
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        return readError<UpdateData>("unable to read extracted update data");
    }
    in.close();

    const std::string digest = sha256Hex(data);
    if (toPrintableUpper(digest) != toPrintableUpper(hash)) {
        return readError<UpdateData>(format("hashes do not match between {} and config, expected: {}, got: {}",
                                            filename, hash, digest));
    }
    if (size % PART_ALIGNMENT != 0) {
        return Result::createError(DATA_ERROR,
                                   format("invalid alignment: {} must be {} multiple", size, PART_ALIGNMENT));
    }
    const ValueResult<AddressRange> range = parseAddressRange(address, static_cast<std::uint32_t>(size));
    if (!range.isOk()) {
        return errorAs<UpdateData>(range);
    }
    return UpdateData{hash, filename, range.value().firstAddress, std::move(data)};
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
