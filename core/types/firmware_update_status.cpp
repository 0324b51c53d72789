/*
 * Maps a raw UPDATE_STATUS word to its enum value, its name and its failure detail through one
 * table of rows indexed by the word. It sorts words into running, finished and OK by fixed numeric
 * ranges. A word of 17 or more has no row, so each function checks the table size first and falls
 * back in its own way.
 */
#include "core/types/firmware_update_status.h"

#include <array>
#include <string_view>

namespace core {

namespace {

struct StatusRow {
    std::string_view name;
    std::string_view failure;
};

// This is the detail for statuses 0 to 5, which name no failure; updateStatusMessage still returns
// it as an error.
constexpr std::string_view UNEXPECTED = "Unexpected update status.";

// Indexed by the status value.
constexpr std::array<StatusRow, 17> STATUS_ROWS{{
    {"IDLE", UNEXPECTED},
    {"RUNNING_LOADING", UNEXPECTED},
    {"RUNNING_VALIDATING", UNEXPECTED},
    {"RUNNING_VERIFYING", UNEXPECTED},
    {"RUNNING_WRITING", UNEXPECTED},
    {"OK", UNEXPECTED},
    {"FAIL_MALFORMED", "Package or manifest is malformed."},
    {"FAIL_WRONG_DEVICE", "Package targets a different device."},
    {"FAIL_MISALIGNED", "A target address is not flash-sector aligned."},
    {"FAIL_OUT_OF_RANGE", "A target address is outside the allowed flash range."},
    {"FAIL_OVERLAP", "Package targets overlap the active slot or each other."},
    {"FAIL_RESTRICTION", "A firmware restriction was not satisfied."},
    {"FAIL_HASH_MISMATCH", "A package member failed its SHA-256 check."},
    {"FAIL_ERASE", "Flash erase failed."},
    {"FAIL_PROGRAM", "Flash programming failed."},
    {"FAIL_READBACK", "Flash readback verification failed."},
    {"FAIL_SIGNATURE_INVALID", "Manifest signature is missing or invalid."},
}};

} // namespace

std::optional<FirmwareUpdateStatus> updateStatusFromValue(std::uint32_t value)
{
    // The cast below is reached only for 0 to 16, so the result always names an enumerator: 12
    // gives FAIL_HASH_MISMATCH, while 17 gives an empty result.
    if (value >= STATUS_ROWS.size()) {
        return std::nullopt;
    }
    return static_cast<FirmwareUpdateStatus>(value);
}

std::string updateStatusName(std::uint32_t value)
{
    if (value >= STATUS_ROWS.size()) {
        return "UNKNOWN (" + std::to_string(value) + ")";
    }
    return std::string(STATUS_ROWS[value].name);
}

VoidResult updateStatusMessage(std::uint32_t value)
{
    // A word of 20 yields the detail "Unknown update status: UNKNOWN (20)".
    const std::string detail = value >= STATUS_ROWS.size() ? "Unknown update status: " + updateStatusName(value)
                                                           : std::string(STATUS_ROWS[value].failure);
    return VoidResult::createError("Firmware update failed!", detail);
}

bool isUpdateStatusRunning(std::uint32_t value)
{
    return value >= 1 && value <= 4;
}

bool isUpdateStatusFinished(std::uint32_t value)
{
    // The upper bound follows the table size, so OK (5) and every FAIL_ row count as finished.
    // IDLE (0) is neither running nor finished.
    return value >= 5 && value < STATUS_ROWS.size();
}

bool isUpdateStatusOk(std::uint32_t value)
{
    return value == static_cast<std::uint32_t>(FirmwareUpdateStatus::OK);
}

} // namespace core
