#pragma once
// Owning handles of a libzip archive opened for reading and of one of its members: the archive is
// discarded (never written back) and the member closed on every way out.

#include <memory>

#include <zip.h>

namespace core {

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipMember = std::unique_ptr<zip_file_t, ZipFileClose>;

} // namespace core
