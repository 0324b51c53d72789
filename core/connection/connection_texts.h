#pragma once
// Operation names the serial data link puts into its error results.

#include <string_view>

namespace core::connection {

// Reading or applying the serial-port settings (baud rate): "Unable to Connection settings - no
// connection" is the message when the port is not open.
inline constexpr std::string_view connectionSettingsText = "Connection settings";

} // namespace core::connection
