#pragma once
// Zip archives made from fuzz input for the package readers: written in memory, every member stored.
// Deflating each member would cost more than reading the package; compressed members reach the readers
// through inputs that are whole archives instead.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zip.h>

namespace fuzzing {

struct ZipEntry {
    std::string name; // a name ending in "/" makes a directory entry
    std::string_view contents;
};

// The archive's bytes, or none when libzip writes no archive. Members libzip refuses (repeated names
// and the like) are left out: the reader sees what a packager could have written.
inline std::optional<std::string> storedZipArchive(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer != nullptr ? zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(buffer);
        return std::nullopt;
    }
    // The written bytes stay in the buffer once the archive is closed.
    zip_source_keep(buffer);
    const auto add = [archive](const ZipEntry& entry) -> zip_int64_t {
        if (entry.name.ends_with('/')) {
            return zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        }
        zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
        const zip_int64_t index =
            source != nullptr ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
        }
        return index;
    };
    for (const ZipEntry& entry : entries) {
        // Directory entries too: libzip would deflate even their empty data.
        if (const zip_int64_t index = add(entry); index >= 0) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    std::optional<std::string> bytes;
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_is_deleted(buffer) == 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 && zip_source_open(buffer) == 0) {
            std::string read(static_cast<std::size_t>(stat.size), '\0');
            if (zip_source_read(buffer, read.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) {
                bytes = std::move(read);
            }
            zip_source_close(buffer);
        }
    }
    zip_source_free(buffer);
    return bytes;
}

} // namespace fuzzing
