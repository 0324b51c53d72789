// The package reader against hostile packages: the configuration text and the archive's member names
// and contents come from the input, are packed into a real zip archive and read back.
//
// Input: fields separated by a zero byte. The first field is "config.json"; the following fields are
// pairs of member name and member contents (a name ending in "/" makes a directory entry). An input
// that begins with a zip member signature is the package file itself, so compressed members (one that
// inflates far beyond the archive among them) and damaged archives reach the reader too.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/system/system_error.hpp>
#include <zip.h>

#include "core/base/string_helpers.h"
#include "core/targets/vezi_package.h"
#include "support/file_contents.h"
#include "fuzz_input_file.h"

namespace {

// Members libzip refuses (repeated names and the like) are left out; the reader sees what a packager
// could have written.
bool writeArchive(const std::string& path, const std::vector<std::string_view>& parts)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    const auto add = [&](const std::string& name, std::string_view contents) {
        if (name.ends_with('/')) {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            return;
        }
        zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
        if (source != nullptr && zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
        }
    };
    add("config.json", parts[0]);
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
        add(std::string(parts[i]), parts[i + 1]);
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
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = (fuzzing::freshDirectory("work") / "package.vezi").string();
    if (input.starts_with(std::string_view("PK\x03\x04", 4))) {
        testing_support::writeFile(path, input);
    } else if (!writeArchive(path, core::splitText(input, '\0'))) {
        return 0;
    }
    try {
        const core::ValueResult<core::FirmwareDod640> package = core::readVazUpdatePackage(path);
        if (package.isOk()) {
            // A package that was read answers the questions the update asks without raising.
            const core::FirmwareDod640& firmware = package.value();
            (void)firmware.getDeviceType();
            (void)firmware.checkDeviceType("DOD640");
            (void)firmware.checkCompatibility(core::Version(0, 0, 0), core::Version(1, 2, 3), 6);
        }
    } catch (const std::invalid_argument&) {
        // JSON values of the wrong kind: documented to raise.
    } catch (const std::out_of_range&) {
        // Required JSON keys missing: documented to raise.
    } catch (const boost::system::system_error&) {
        // JSON syntax: documented to raise.
    } catch (const std::filesystem::filesystem_error&) {
        // A directory entry clashing with a file of the same name: documented to raise.
    }
    return 0;
}
