#pragma once
// The text of each status a core can return in a RUDE response. Packet validation accepts a status
// byte only when it is in this table, so an error detail always finds its text.

#include <cstdint>
#include <string_view>

#include "core/types/enum_holder.h"

namespace core::connection {

// Status 7 is written with an underscore; every other text separates its words with blanks.
inline constexpr auto rudeStatusTexts = enumTable<std::uint8_t, std::string_view>({
    {0, "OK"},
    {1, "CAMERA NOT READY"},
    {2, "UNKNOWN COMMAND"},
    {3, "WRONG CHECKSUM"},
    {4, "WRONG ADDRESS"},
    {5, "WRONG ARGUMENT COUNT"},
    {6, "FLASH BURST ERROR"},
    {7, "OPERATION_UNAVAILABLE"},
    {8, "INCORRECT VALUE"},
    {9, "BUS ERROR"},
    {10, "FILE ERROR"},
    {11, "FILE NOT OPEN"},
});

} // namespace core::connection
