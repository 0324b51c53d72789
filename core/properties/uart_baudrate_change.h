#pragma once
// Moving a core and the host's serial port to another bit rate together: the core is told its new
// rate through its baud-rate register, the host port follows, and the model's identification is
// repeated until the core answers at the new rate. One procedure for every model; each model set
// supplies how its register takes the rate and how it identifies its core.

#include <functional>
#include <memory>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/base/time_source.h"
#include "core/connection/data_link_interface.h"
#include "core/properties/connection_loss_report.h"
#include "core/properties/properties.h"
#include "core/types/baudrate.h"
#include "core/types/device_type.h"

namespace core {

// The baud-rate register of every model.
inline constexpr std::uint32_t UART_BAUDRATE_ADDRESS = 0x400;
// How long the core is looked for at the new rate, and the pause before each identification. An
// identification under way when the deadline passes stops before its next request, so the search ends
// at most one request's deadline (1 s) and one busy pause (0.5 s) after it.
inline constexpr DurationNs BAUDRATE_SEARCH_DEADLINE = milliseconds(5000);
inline constexpr DurationNs BAUDRATE_SEARCH_PAUSE = milliseconds(100);

// Whether the model offers a rate: an item of its baud-rate table.
using OffersBaudrate = std::function<bool(Baudrate::Item)>;
using WriteBaudrateRegister =
    std::function<VoidResult(const Properties::ConnectionExclusiveTransaction&, Baudrate::Item)>;
// Identifies the core; gives up between its requests once the progress controller is cancelled.
using IdentifyCore =
    std::function<ValueResult<DeviceType>(const Properties::ConnectionExclusiveTransaction&, ProgressController)>;

// Detaches the set the transaction belongs to, inside that transaction, and has the set announce the
// link lost (its connectionLost) once the transaction ends.
using DetachLink = std::function<void(const Properties::ConnectionExclusiveTransaction&)>;

// What every model's DetachLink does with its set: detaches it inside the transaction
// (disconnectInTransaction) and marks its loss report (connectionLossReport), so the link is announced
// lost when the transaction ends, as a link found lost.
template <typename Set>
void detachAsLost(Set& set, const Properties::ConnectionExclusiveTransaction& transaction)
{
    set.disconnectInTransaction(transaction);
    set.connectionLossReport().announceAtTransactionEnd();
}

// `link` is the link attached to the transaction's set. "Unable to set baudrate - no uart connection!"
// for a link without a bit rate (or none); the rate the port already runs at writes nothing. Before
// the register is written, the rate must be one the model offers (std::out_of_range "invalid map<K, T>
// key" otherwise) and one the host port takes: the port is switched to it and back.
// This is the one place that decides whether a failed change keeps the set attached. While both ends
// are known to be at the old rate the error is returned with the set attached:
// - the port refuses the rate (its error; the core has not heard of it);
// - the core refuses the register write with a status ("Camera is busy!" once its retries are spent,
//   "Write error!"): it answered at the old rate, so it did not take the new one.
// Every other failure may leave the two ends at different rates, so `detach` detaches the set before
// the error is returned, and the next request finds no connection instead of talking at a rate the
// core does not hear:
// - the port cannot switch back (its error; the port where the failed switch left it, the core at the
//   old rate);
// - the register write goes unanswered or its answer is damaged (its error; the core may have taken
//   the rate before its answer was lost);
// - the port cannot follow the written rate (its error; the core at the new rate, the port at the old);
// - the core is not found at the new rate by the search's deadline ("Set baudrate failed!", "baudrate:
//   {} - invalid device type"; the port at the new rate, the core at either).
// On success and on the same rate UART_BAUDRATE_CURRENT loses its held value.
VoidResult changeUartBaudrate(const Properties::ConnectionExclusiveTransaction& transaction,
                              const std::shared_ptr<connection::IDataLinkInterface>& link, Baudrate::Item baudrate,
                              const OffersBaudrate& offers, const WriteBaudrateRegister& writeRegister,
                              const IdentifyCore& identify, const DetachLink& detach);

} // namespace core
