#include "core/properties/uart_baudrate_change.h"

#include <algorithm>
#include <array>

#include "core/base/format.h"
#include "core/base/progress_notifier.h"
#include "core/base/standard_errors.h"
#include "core/base/timeout.h"
#include "core/connection/result_device_info.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using connection::ResultDeviceInfo;

// The device codes of an answer in which the core refused a request it did not carry out. Missing or
// damaged answers (and a cancel between retries) carry other codes.
constexpr std::array<std::int32_t, 4> REFUSALS = {
    ResultDeviceInfo::BUSY,
    ResultDeviceInfo::WRONG_ADDRESS,
    ResultDeviceInfo::INCORRECT_VALUE,
    ResultDeviceInfo::OPERATION_UNAVAILABLE,
};

bool refusedByCore(const VoidResult& failed)
{
    return std::ranges::find(REFUSALS, connection::deviceCodeOf(failed)) != REFUSALS.end();
}

} // namespace

VoidResult changeUartBaudrate(const Properties::ConnectionExclusiveTransaction& transaction,
                              const std::shared_ptr<connection::IDataLinkInterface>& link, Baudrate::Item baudrate,
                              const OffersBaudrate& offers, const WriteBaudrateRegister& writeRegister,
                              const IdentifyCore& identify, const DetachLink& detach)
{
    const auto uart = std::dynamic_pointer_cast<connection::IDataLinkWithBaudrate>(link);
    if (!uart) {
        return VoidResult::createError("Unable to set baudrate - no uart connection!", "");
    }
    const Properties::PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    const ValueResult<Baudrate::Item> current = uart->getBaudrate();
    if (current.isOk() && current.value() == baudrate) {
        properties.invalidateProperty(PropertyIds::UART_BAUDRATE_CURRENT);
        return VoidResult::createOk();
    }
    if (!offers(baudrate)) {
        throwInvalidMapKey();
    }
    // A failure that may leave the port and the core at different rates detaches the set, so the next
    // request finds no connection instead of talking at a rate the core does not hear. The set
    // announces the loss when the transaction ends.
    const auto detached = [&](const VoidResult& error) {
        detach(transaction);
        return error;
    };
    if (current.isOk()) {
        // A trial switch, while no request is under way: the port refuses a rate it cannot run at
        // here, before the core has heard of it.
        if (const VoidResult tried = uart->setBaudrate(baudrate); !tried.isOk()) {
            return tried;
        }
        if (const VoidResult back = uart->setBaudrate(current.value()); !back.isOk()) {
            return detached(back);
        }
    }
    if (const VoidResult written = writeRegister(transaction, baudrate); !written.isOk()) {
        // A refusal is an answer that reached the port at its rate, so the core still runs at that
        // rate and took nothing. Any other failure may have reached the core: its answer can be lost
        // after it took the rate.
        return refusedByCore(written) ? written : detached(written);
    }
    // The core can no longer be reached at the old rate, so there is no going back.
    if (const VoidResult switched = uart->setBaudrate(baudrate); !switched.isOk()) {
        return detached(switched);
    }
    // The core needs a moment to restart its UART, and answers nothing meanwhile. An identification
    // retries for seconds against a core that does not answer or is busy, so each one is cancelled
    // between its requests once the deadline has passed.
    const Timeout deadline(BAUDRATE_SEARCH_DEADLINE);
    const auto passed = [&deadline] { return deadline.remaining() <= 0; };
    const std::shared_ptr<ProgressSequenceImpl> search = ProgressSequenceImpl::create();
    search->setCancelCheck(passed);
    const ProgressController untilDeadline = ProgressController(search).createSubTask("Finding the core", false);
    for (;;) {
        timeSource().sleepFor(std::min(BAUDRATE_SEARCH_PAUSE, deadline.remaining()));
        if (passed()) {
            break;
        }
        if (identify(transaction, untilDeadline).isOk()) {
            properties.invalidateProperty(PropertyIds::UART_BAUDRATE_CURRENT);
            return VoidResult::createOk();
        }
    }
    // Not found at the new rate: the core may have stayed at the old one.
    return detached(VoidResult::createError("Set baudrate failed!",
                                            format("baudrate: {} - invalid device type", baudrateToBitRate(baudrate))));
}

} // namespace core
