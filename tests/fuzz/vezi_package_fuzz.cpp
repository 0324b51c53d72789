// The package reader against hostile packages: the configuration text and the archive's member names
// and contents come from the input, are packed into a real zip archive and read back.
//
// Input: fields separated by a zero byte. The first field is "config.json"; the following fields are
// pairs of member name and member contents (a name ending in "/" makes a directory entry); these members
// are stored, and the archive holds at most 32. An input that begins with a zip member signature is the
// package file itself, so compressed members (one that inflates far beyond the archive among them) and
// damaged archives reach the reader too. The reader runs with lower caps on what it inflates (below).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <boost/system/system_error.hpp>

#include "core/base/string_helpers.h"
#include "core/targets/vezi_package.h"
#include "support/file_contents.h"
#include "fuzz_input_file.h"
#include "fuzz_zip_archive.h"

namespace {

// A package holds its configuration and a few parts. Binary input (a mutated archive among them) splits
// into thousands of fields, and writing that many members would take each input's time; past this
// count the fields are ignored.
constexpr std::size_t MAX_MEMBERS = 32;

// The members the input names, config.json first, every one stored.
std::optional<std::string> archiveOf(const std::vector<std::string_view>& parts)
{
    std::vector<fuzzing::ZipEntry> entries{{"config.json", parts[0]}};
    for (std::size_t i = 1; i + 1 < parts.size() && entries.size() < MAX_MEMBERS; i += 2) {
        entries.push_back({std::string(parts[i]), parts[i + 1]});
    }
    return fuzzing::storedZipArchive(entries);
}

// Caps far below the product's (1 MiB of configuration, a part up to the end of its flash region,
// hundreds of megabytes): a member that inflates past them is refused by the same check after a few
// hundred kilobytes rather than megabytes, and a deflated part under them is still read in several
// steps and digested.
const core::VeziReadLimits LIMITS{.configBytes = 64 * 1024, .partBytes = 256 * 1024};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The reader writes nothing beside the package, so one file is overwritten for every input.
    const std::string path = (fuzzing::scratchDirectory() / "package.vezi").string();
    if (input.starts_with(std::string_view("PK\x03\x04", 4))) {
        testing_support::writeFile(path, input);
    } else if (const std::optional<std::string> archive = archiveOf(core::splitText(input, '\0'))) {
        testing_support::writeFile(path, *archive);
    } else {
        return 0;
    }
    try {
        const core::ValueResult<core::FirmwareDod640> package = core::extractVazUpdatePackage(path, LIMITS);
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
