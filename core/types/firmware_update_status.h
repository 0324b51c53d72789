#pragma once
// The 1280-class core's UPDATE_STATUS word (register 0xC..0xF): how far the core has got with applying
// an uploaded firmware package and how it ended. One table gives each value its name and the detail of
// the failure it stands for; the classification follows from the value ranges.

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/result.h"

namespace core {

enum class FirmwareUpdateStatus : std::uint32_t {
    IDLE = 0,
    RUNNING_LOADING = 1,
    RUNNING_VALIDATING = 2,
    RUNNING_VERIFYING = 3,
    RUNNING_WRITING = 4,
    OK = 5,
    FAIL_MALFORMED = 6,
    FAIL_WRONG_DEVICE = 7,
    FAIL_MISALIGNED = 8,
    FAIL_OUT_OF_RANGE = 9,
    FAIL_OVERLAP = 10,
    FAIL_RESTRICTION = 11,
    FAIL_HASH_MISMATCH = 12,
    FAIL_ERASE = 13,
    FAIL_PROGRAM = 14,
    FAIL_READBACK = 15,
    FAIL_SIGNATURE_INVALID = 16,
};

// The status a raw word stands for; empty for a word above 16.
std::optional<FirmwareUpdateStatus> updateStatusFromValue(std::uint32_t value);
// The status's name, or "UNKNOWN (<value in decimal>)" for a word that is no status.
std::string updateStatusName(std::uint32_t value);
// "Firmware update failed!" with the detail of the status: what went wrong for a FAIL_ status,
// "Unexpected update status." for the others, "Unknown update status: <name>" for a word that is none.
VoidResult updateStatusMessage(std::uint32_t value);

bool isUpdateStatusRunning(std::uint32_t value); // 1..4
bool isUpdateStatusFinished(std::uint32_t value); // 5..16
bool isUpdateStatusOk(std::uint32_t value);       // 5

} // namespace core
