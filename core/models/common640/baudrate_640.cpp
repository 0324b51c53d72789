/*
 * Supplies the two 640-specific steps that setBaudrate640 hands to changeUartBaudrate: whether a
 * rate is in Baudrate640's table, and the write of its baud-rate register.
 */
#include "core/models/common640/baudrate_640.h"

#include <array>
#include <cstdint>
#include <span>

#include "core/models/common640/model_holders_640.h"

namespace core {

bool offersBaudrate640(Baudrate::Item baudrate)
{
    return Baudrate640::nameTable.contains(baudrate);
}

VoidResult writeBaudrateRegister640(const Properties::ConnectionExclusiveTransaction& transaction,
                                    Baudrate::Item baudrate)
{
    // The cast keeps only the low eight bits of the item number.
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(baudrate), 0, 0, 0};
    return transaction.writeDataSimpleAndWait<std::uint8_t>(std::span<const std::uint8_t>(bytes),
                                                            UART_BAUDRATE_ADDRESS);
}

} // namespace core
