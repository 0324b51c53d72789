// The 1280-class package reader against hostile packages. The first input byte chooses the form:
// even - the rest is "manifest.cbor" of a well-formed archive (the manifest decoder and its checks);
// odd  - the rest is the package file itself (libzip's reading of a damaged archive).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <zip.h>

#include "core/targets/rerez_package.h"
#include "support/file_contents.h"
#include "fuzz_input_file.h"

namespace {

bool writeArchive(const std::string& path, std::string_view manifest)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    zip_source_t* source = zip_source_buffer(archive, manifest.data(), manifest.size(), 0);
    if (source != nullptr && zip_file_add(archive, "manifest.cbor", source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = (fuzzing::freshDirectory("work") / "package.rerez").string();
    if (data[0] % 2 == 0) {
        if (!writeArchive(path, rest)) {
            return 0;
        }
    } else {
        testing_support::writeFile(path, rest);
    }
    const core::ValueResult<core::FirmwareZoz1280> package = core::readVadoUpdatePackage(path);
    if (package.isOk()) {
        (void)package.value().checkDevice("ZOZ1280");
    }
    return 0;
}
