// The 1280-class package reader against hostile packages. The first input byte chooses the form:
// even - the rest is "manifest.cbor", stored in a well-formed archive (the manifest decoder and its checks);
// odd  - the rest is the package file itself (libzip's reading of a damaged archive, compressed manifests).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/targets/rerez_package.h"
#include "support/file_contents.h"
#include "fuzz_input_file.h"
#include "fuzz_zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The reader writes nothing beside the package, so one file is overwritten for every input.
    const std::string path = (fuzzing::scratchDirectory() / "package.rerez").string();
    if (data[0] % 2 == 0) {
        const std::optional<std::string> archive = fuzzing::storedZipArchive({{"manifest.cbor", rest}});
        if (!archive) {
            return 0;
        }
        testing_support::writeFile(path, *archive);
    } else {
        testing_support::writeFile(path, rest);
    }
    const core::ValueResult<core::FirmwareZoz1280> package = core::readVadoUpdatePackage(path);
    if (package.isOk()) {
        (void)package.value().checkDevice("ZOZ1280");
    }
    return 0;
}
