/*
 * Writes a zip archive with libzip. The file is opened with truncation, so an existing archive is
 * replaced. Members are added in the given order: a name ending in "/" becomes a directory entry,
 * and anything else becomes a buffer-backed file, stored or deflated at level 9. Nothing reaches
 * disk before zip_close. Every libzip failure discards the archive and throws std::runtime_error
 * naming the path.
 */
#include "support/zip_archive.h"

#include <stdexcept>

#include <zip.h>

namespace testing_support {

void writeZipArchive(const std::string& path, const std::vector<ZipMember>& members)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create zip archive " + path);
    }
    const auto fail = [&](const std::string& what) {
        zip_discard(archive);
        throw std::runtime_error(what + ": " + path);
    };
    for (const ZipMember& member : members) {
        if (member.name.ends_with('/')) {
            if (zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
                fail("cannot add directory " + member.name);
            }
            continue;
        }
        // The contents outlive zip_close, which is when libzip reads them.
        zip_source_t* source = zip_source_buffer(archive, member.contents.data(), member.contents.size(), 0);
        if (source == nullptr) {
            fail("cannot add " + member.name);
        }
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // When zip_file_add fails, the source is not owned by the archive, so it is freed here
            // before the archive is discarded.
            zip_source_free(source);
            fail("cannot add " + member.name);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 member.deflated ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    if (zip_close(archive) != 0) {
        fail("cannot write zip archive");
    }
}

} // namespace testing_support
