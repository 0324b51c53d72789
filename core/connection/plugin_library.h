#pragma once
// Loading of the hardware plug-in libraries: a .so file in a given folder, entered through its
// exported factory. The caller keeps the library handle for as long as it holds the plug-in object,
// and drops the object first, since the object's code lives in the library.

#include <filesystem>
#include <memory>
#include <string>

#include <boost/dll/shared_library.hpp>

#include "core/base/result.h"
#include "core/connection/hardware_plugins.h"

namespace logging {
struct LoggingSettings;
} // namespace logging

namespace core::connection {

// Loads `directory/<libraryName>` with the platform's decorations (lib….so) into `library`, looks up
// "create" and calls the factory with `settings`. Any failure is returned as an error whose message is
// the failure's own text; a library that loaded stays in `library` even when a later step failed. An
// empty object from the factory is a success with an empty pointer: the plug-in is simply missing.
ValueResult<std::shared_ptr<IEbusPlugin>> loadEbusPlugin(boost::dll::shared_library& library,
                                                          const std::filesystem::path& directory,
                                                          logging::LoggingSettings* settings);
ValueResult<std::shared_ptr<IDevOradiz>> loadDevOradiz(boost::dll::shared_library& library,
                                                        const std::filesystem::path& directory,
                                                        logging::LoggingSettings* settings);

} // namespace core::connection
