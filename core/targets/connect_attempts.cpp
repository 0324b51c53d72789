#include "core/targets/connect_attempts.h"

#include <optional>

#include "core/base/format.h"
#include "core/base/string_helpers.h"
#include "core/types/baudrate_order.h"
#include "core/types/enumerations.h"

namespace core {

VoidResult connectFirstTarget(const std::vector<ConnectAttempt>& attempts, const std::function<void(int)>& activate,
                              int previousIndex, std::vector<std::string>* messages)
{
    for (const ConnectAttempt& attempt : attempts) {
        activate(attempt.targetIndex);
        VoidResult result = attempt.connect();
        if (result.isOk()) {
            return result;
        }
        if (messages != nullptr) {
            messages->push_back(result.getMessage());
        }
    }
    activate(previousIndex);
    return VoidResult::createError("Connect failed.", messages != nullptr ? joinStrings(*messages, "\n") : "");
}

VoidResult scanPortsForTargets(const std::vector<connection::SerialPortInfo>& ports, ProgressController progress,
                               const ConnectPortTargets& connect)
{
    const ProgressController task = progress.createSubTask("Connecting to UART port(s).", true);
    std::vector<std::string> scanMessages;
    // A cancel before any target connected ends the scan with the same failure as trying every rate,
    // holding the tries made so far: nothing is connected, and the caller must not go on as if it were.
    const auto scanFailure = [&] {
        VoidResult error = VoidResult::createError("Error, unable to connect to any port.", "");
        if (ports.empty()) {
            error = VoidResult::createError("Error, no ports available.", "");
        } else if (ports.size() == 1) {
            error = VoidResult::createError("Connect failed.", joinStrings(scanMessages, "\n"));
        }
        task.setText(error.getMessage());
        return error;
    };
    for (const Baudrate::Item baudrate : baudratesFastestFirst(BaudrateCommon::nameTable)) {
        const std::int32_t bitRate = baudrateToBitRate(baudrate);
        for (const connection::SerialPortInfo& port : ports) {
            if (task.isCancelled()) {
                return scanFailure();
            }
            task.sendMessage(format("Trying port {}, {} bps", port.portName, bitRate));
            // An observer of the message may have cancelled the scan: an attempt takes seconds.
            if (task.isCancelled()) {
                return scanFailure();
            }
            std::vector<std::string> attemptMessages;
            const VoidResult result = connect(port, baudrate, task, &attemptMessages);
            if (result.isOk()) {
                // Connected, even when the cancel came during the try: the target is live.
                return VoidResult::createOk();
            }
            scanMessages.push_back(format("baudrate {}: {}", bitRate, result.getDetail()));
        }
    }
    return scanFailure();
}

} // namespace core
