#pragma once
// The bit-rate change of a 640-class core: its baud-rate register takes the rate's item number as
// four bytes, and the model's own identification finds the core again at the new rate.

#include "core/base/result.h"
#include "core/properties/properties.h"
#include "core/properties/uart_baudrate_change.h"
#include "core/types/baudrate.h"

namespace core {

// The rates of the 640-class baud-rate table; the register could hold any item number, but the core
// runs at none other.
bool offersBaudrate640(Baudrate::Item baudrate);

// The item number, then three zero bytes, at the baud-rate register.
VoidResult writeBaudrateRegister640(const Properties::ConnectionExclusiveTransaction& transaction,
                                    Baudrate::Item baudrate);

// Set is the 640-class set the transaction belongs to; a transaction of any other set has no link of
// that set and is refused like one without a serial link.
template <typename Set>
VoidResult setBaudrate640(const Properties::ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    auto* set = dynamic_cast<Set*>(&transaction.getPropertiesTransaction().getProperties());
    return changeUartBaudrate(transaction, set ? set->getDataLink() : nullptr, baudrate, &offersBaudrate640,
                              writeBaudrateRegister640, &Set::identifyDevice,
                              [set](const Properties::ConnectionExclusiveTransaction& exclusive) {
                                  detachAsLost(*set, exclusive);
                              });
}

} // namespace core
