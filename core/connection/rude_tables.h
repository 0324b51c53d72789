#pragma once
// The tables of the RUDE wire facts, built from the lists in rude_wire_lists.h: one row per response
// status (its text and the device code it carries) and one row per request command (the payload it
// accepts). Packet checks, the protocol client and the simulated core all read these.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/connection/result_device_info.h"
#include "core/connection/rude_packet.h"
#include "core/connection/rude_wire_lists.h"
#include "core/types/enum_holder.h"

namespace core::connection {

// The device code of a status that carries none (OK).
inline constexpr std::int32_t NO_DEVICE_CODE = -1;

struct RudeStatusRow {
    std::string_view text;
    std::int32_t deviceCode;

    friend constexpr bool operator==(const RudeStatusRow&, const RudeStatusRow&) = default;
};

// How much payload a request command accepts (see ZIRUDE_RUDE_COMMANDS).
enum class RudePayloadRule { EXACTLY, AT_LEAST, BUS_WRITE, BUS_READ };

struct RudeCommandRow {
    RudePayloadRule rule;
    std::size_t size;
    const char* detail;
};

namespace rude_tables_detail {
inline constexpr std::int32_t NONE = NO_DEVICE_CODE;
using enum ResultDeviceInfo::Code;
} // namespace rude_tables_detail

#define ZIRUDE_RUDE_STATUS_ROW(name, code, text, deviceCode) \
    {RUDEPacket::Status::name, RudeStatusRow{text, rude_tables_detail::deviceCode}},
inline constexpr auto rudeStatuses =
    enumTable<RUDEPacket::Status, RudeStatusRow>({ZIRUDE_RUDE_STATUSES(ZIRUDE_RUDE_STATUS_ROW)});
#undef ZIRUDE_RUDE_STATUS_ROW

#define ZIRUDE_RUDE_COMMAND_ROW(name, code, rule, size, detail) \
    {RUDEPacket::Command::name, RudeCommandRow{RudePayloadRule::rule, size, detail}},
inline constexpr auto rudeCommands =
    enumTable<RUDEPacket::Command, RudeCommandRow>({ZIRUDE_RUDE_COMMANDS(ZIRUDE_RUDE_COMMAND_ROW)});
#undef ZIRUDE_RUDE_COMMAND_ROW

// Every enumerator has its row: the enums and the tables come from the same lists, and these counts
// keep a hand edit of either in step.
#define ZIRUDE_RUDE_COUNT(...) +1
static_assert(rudeStatuses.size() == 0 ZIRUDE_RUDE_STATUSES(ZIRUDE_RUDE_COUNT));
static_assert(rudeCommands.size() == 0 ZIRUDE_RUDE_COMMANDS(ZIRUDE_RUDE_COUNT));
#undef ZIRUDE_RUDE_COUNT

// The row of a status byte or a command byte; null for a byte that is neither.
constexpr const RudeStatusRow* findRudeStatus(std::uint8_t status)
{
    const auto row = rudeStatuses.find(static_cast<RUDEPacket::Status>(status));
    return row == rudeStatuses.end() ? nullptr : &row->second;
}

constexpr const RudeCommandRow* findRudeCommand(std::uint8_t command)
{
    const auto row = rudeCommands.find(static_cast<RUDEPacket::Command>(command));
    return row == rudeCommands.end() ? nullptr : &row->second;
}

} // namespace core::connection
