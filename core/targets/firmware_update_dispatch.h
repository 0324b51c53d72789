#pragma once
// Choosing the update procedure for a firmware file: the file's extension names the package kind
// (".vezi" for the 640-class cores, ".rerez" for the 1280-class core), the package's own device name
// must be the active model's, and only then must the kind fit the model. The target object checks
// again when the update runs, since the active model may have changed since the file was opened.

#include <string>
#include <string_view>
#include <variant>

#include "core/base/result.h"
#include "core/targets/rerez_package.h"
#include "core/targets/vezi_package.h"
#include "core/types/enumerations.h"
#include "core/types/version.h"

namespace core {

// An opened update file: a ".vezi" package (alternative 0) or a ".rerez" package (alternative 1).
using FirmwarePackage = std::variant<FirmwareDod640, FirmwareZoz1280>;

// Reads the file with the reader its extension names, matched exactly and with case; any other name
// is "Unsupported firmware update file!".
ValueResult<FirmwarePackage> openFirmwareUpdateFile(const std::string& path);

// The package's device check with the expected name first, whatever its kind; then the kind, refused
// with "Unsupported firmware update format!". On success the package of the wanted kind, which lives
// as long as `package`.
ValueResult<const FirmwareZoz1280*> checkVadoUpdateForDevice(const FirmwarePackage& package,
                                                             std::string_view expectedDevice);
ValueResult<const FirmwareDod640*> checkVazUpdateForDevice(const FirmwarePackage& package,
                                                           std::string_view expectedDevice);

// The version and plug-in restrictions of a ".vezi" package; a ".rerez" package always passes.
VoidResult checkFirmwareCompatibility(const FirmwarePackage& package, const Version& loaderVersion,
                                      const Version& mainVersion, Plugin::Item plugin);

} // namespace core
