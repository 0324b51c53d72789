/*
 * Gives access to the plugin-dependent properties of the 640-class cores, based on the PLUGIN_TYPE
 * value.
 */
#include "core/models/common640/constraints_640.h"

namespace core {

PropertyAdapterBase::Status uartPluginConstraint640(const PropertyValues::Transaction& transaction)
{
    const OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(PropertyIds::PLUGIN_TYPE);
    if (!plugin || !plugin->isOk()) {
        return PropertyAdapterBase::Status::NONE;
    }
    const auto value = static_cast<std::uint32_t>(plugin->value());
    // Bits other than 1 and 2, or the value 6, mean UART: 3 or 8 give READ_WRITE, while 0, 2 and 4
    // give NONE.
    const bool overUart = (value & ~6u) != 0 || value == 6;
    return overUart ? PropertyAdapterBase::Status::READ_WRITE : PropertyAdapterBase::Status::NONE;
}

} // namespace core
