// Reset, factory default and reconnect of the Red640A2: the procedure both 640-class cores share,
// with this model's trigger table, link routes and baud-rate change.

#include "core/connection/link_access.h"
#include "core/models/common640/reset_640.h"
#include "core/models/red640a2/properties_red640a2.h"

namespace core {

namespace {

// The baud-rate step that each shared reset640 procedure below receives. It only forwards to this
// model's setBaudrate, so the shared 640-class code can change the rate without knowing the model.
VoidResult changeBaudrate(const Properties::ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate)
{
    return PropertiesRed640A2::setBaudrate(transaction, baudrate);
}

} // namespace

VoidResult PropertiesRed640A2::tryReconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction)
{
    // The shared 640-class procedure does the work on this object; this model passes no baud-rate
    // step here.
    return reset640::tryReconnect(*this, transaction);
}

VoidResult PropertiesRed640A2::reconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                      std::optional<Baudrate::Item> baudrate)
{
    // The optional rate and the baud-rate step both go to the shared procedure; baudrate may be
    // empty.
    return reset640::reconnect(*this, transaction, baudrate, changeBaudrate);
}

VoidResult PropertiesRed640A2::activateResetTriggerAndReconnect(ResetTrigger::Item item, const std::string& text,
                                                            std::optional<Baudrate::Item> baudrate,
                                                            ProgressController progress,
                                                            const ConnectionExclusiveTransaction& transaction)
{
    // The progress controller is moved into the shared procedure, so this call gives up its copy.
    return reset640::activateResetTriggerAndReconnect(*this, item, text, baudrate, std::move(progress), transaction,
                                                      changeBaudrate);
}

VoidResult PropertiesRed640A2::resetCore(ProgressController progress)
{
    // resetCore and resetToFactoryDefault differ only in the reset trigger and the progress text
    // they hand to resetWithTrigger.
    return reset640::resetWithTrigger(*this, ResetTrigger::SOFTWARE_RESET, "Resetting core...", std::move(progress),
                                      changeBaudrate);
}

VoidResult PropertiesRed640A2::resetToFactoryDefault(ProgressController progress)
{
    return reset640::resetWithTrigger(*this, ResetTrigger::RESET_TO_FACTORY_DEFAULT, "Resetting to factory default...",
                                      std::move(progress), changeBaudrate);
}

std::optional<Baudrate::Item> PropertiesRed640A2::getUartBaudrate() const
{
    // The rate comes from the current data link, not from a register of the core.
    return connection::getLinkUartBaudrate(getDataLink());
}

} // namespace core
