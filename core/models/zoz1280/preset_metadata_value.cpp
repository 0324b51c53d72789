/*
 * Reads one member of a decoded document as unsigned int, 64-bit unsigned or string, turning a
 * missing key or a refused conversion into an error result rather than an exception. The three
 * explicit instantiations below match the extern declarations of the header, so callers link
 * against these and use only these types.
 */
#include "core/models/zoz1280/preset_metadata_value.h"

#include <exception>

#include <boost/json/value_to.hpp>
#include <boost/system/system_error.hpp>

#include "core/base/format.h"

namespace core {

template <typename T>
ValueResult<T> readPresetMetadataValue(const boost::json::object& document, std::string_view key)
{
    constexpr const char* message = "Invalid preset metadata!";
    const boost::json::value* value = document.if_contains(key);
    if (value == nullptr) {
        return ValueResult<T>::createError(message, core::format("missing key: {}", key));
    }
    // value_to throws when it cannot convert the member; every exception caught below ends as the
    // same "Invalid preset metadata!" error, so a caller only has to inspect the result.
    try {
        return boost::json::value_to<T>(*value);
    } catch (const boost::system::system_error& error) {
        // The code's text alone ("not exact"): what() adds the library's source location.
        return ValueResult<T>::createError(message, error.code().message());
    } catch (const std::exception& error) {
        return ValueResult<T>::createError(message, error.what());
    }
}

template ValueResult<unsigned int> readPresetMetadataValue<unsigned int>(const boost::json::object&,
                                                                         std::string_view);
template ValueResult<std::uint64_t> readPresetMetadataValue<std::uint64_t>(const boost::json::object&,
                                                                           std::string_view);
template ValueResult<std::string> readPresetMetadataValue<std::string>(const boost::json::object&, std::string_view);

} // namespace core
