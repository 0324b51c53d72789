/*
 * Both plug-in loaders share one template that loads the library into the caller's handle,
 * resolves the "create" alias and calls the factory once with the logging settings. Any
 * std::exception thrown along the way becomes an error result.
 */
#include "core/connection/plugin_library.h"

#include <exception>

#include <boost/dll/import.hpp>

namespace core::connection {

namespace {

template <typename Plugin>
ValueResult<std::shared_ptr<Plugin>> loadPlugin(boost::dll::shared_library& library,
                                                const std::filesystem::path& directory, const char* libraryName,
                                                logging::LoggingSettings* settings)
{
    using Factory = std::shared_ptr<Plugin>(logging::LoggingSettings*);
    try {
        // append_decorations lets Boost add the platform's prefix and suffix, so only the bare
        // name is joined to the folder.
        library.load(boost::dll::fs::path((directory / libraryName).string()),
                     boost::dll::load_mode::append_decorations);
        // "create" is a data symbol holding the factory's address, as BOOST_DLL_ALIAS exports it.
        auto& factory = library.get_alias<Factory>(pluginFactoryExport);
        // The factory's pointer is passed on as it is, so an empty one still counts as success.
        return ValueResult<std::shared_ptr<Plugin>>(factory(settings));
    } catch (const std::exception& error) {
        // The message is the exception's own text and the detail names the library. If the throw
        // came after a successful load, the handle keeps the loaded library.
        return ValueResult<std::shared_ptr<Plugin>>::createError(error.what(), libraryName);
    }
}

} // namespace

ValueResult<std::shared_ptr<IEbusPlugin>> loadEbusPlugin(boost::dll::shared_library& library,
                                                          const std::filesystem::path& directory,
                                                          logging::LoggingSettings* settings)
{
    return loadPlugin<IEbusPlugin>(library, directory, ebusPluginLibraryName, settings);
}

ValueResult<std::shared_ptr<IDevOradiz>> loadDevOradiz(boost::dll::shared_library& library,
                                                        const std::filesystem::path& directory,
                                                        logging::LoggingSettings* settings)
{
    return loadPlugin<IDevOradiz>(library, directory, devOradizLibraryName, settings);
}

} // namespace core::connection
