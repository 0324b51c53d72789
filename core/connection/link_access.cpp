/*
 * Each accessor casts the given link to the one interface it needs and answers empty, or with an
 * error, when the cast fails. An empty link pointer takes the same path, because a dynamic_cast of
 * a null pointer yields null.
 */
#include "core/connection/link_access.h"

#include "core/connection/data_link_uart.h"

namespace core::connection {

namespace {

// Shared failure of both stream accessors for a link without a stream source; the detail is left
// empty.
ValueResult<std::shared_ptr<IStream>> noStreamSource()
{
    return ValueResult<std::shared_ptr<IStream>>::createError("Stream source not available!", "");
}

} // namespace

std::optional<SerialPortInfo> getLinkPort(const std::shared_ptr<IDataLinkInterface>& link)
{
    if (const auto* uart = dynamic_cast<const DataLinkUart*>(link.get())) {
        return uart->getPortInfo();
    }
    return std::nullopt;
}

ValueResult<std::shared_ptr<IStream>> getLinkStream(const std::shared_ptr<IDataLinkInterface>& link)
{
    auto* source = dynamic_cast<IStreamSource*>(link.get());
    return source != nullptr ? source->getStream() : noStreamSource();
}

ValueResult<std::shared_ptr<IStream>> getLinkCurrentStream(const std::shared_ptr<IDataLinkInterface>& link)
{
    auto* source = dynamic_cast<IStreamSource*>(link.get());
    return source != nullptr ? source->getCurrentStream() : noStreamSource();
}

std::optional<Baudrate::Item> getLinkUartBaudrate(const std::shared_ptr<IDataLinkInterface>& link)
{
    auto* uart = dynamic_cast<IDataLinkWithBaudrate*>(link.get());
    if (uart == nullptr) {
        return std::nullopt;
    }
    const ValueResult<Baudrate::Item> baudrate = uart->getBaudrate();
    // A failed bit-rate query loses its error text here; callers only see an empty optional.
    return baudrate.isOk() ? std::optional(baudrate.value()) : std::nullopt;
}

} // namespace core::connection
