#include "plugin_link.h"

#include "core/connection/data_link_uart.h"
#include "core/connection/serial_port_info.h"

namespace fake_plugins {

namespace {

class ForwardingLink : public core::connection::IDataLinkInterface {
public:
    explicit ForwardingLink(std::shared_ptr<core::connection::IDataLinkInterface> inner) : inner_(std::move(inner)) {}

    bool isOpen() override { return inner_->isOpen(); }
    void disconnect() override { inner_->disconnect(); }
    std::uint64_t maxPacketSize() override { return inner_->maxPacketSize(); }
    core::VoidResult read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout) override
    {
        return inner_->read(data, timeout);
    }
    core::VoidResult write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout) override
    {
        return inner_->write(data, timeout);
    }
    void dropPendingData() override { inner_->dropPendingData(); }
    bool hasConnectionError() override { return inner_->hasConnectionError(); }

private:
    std::shared_ptr<core::connection::IDataLinkInterface> inner_;
};

} // namespace

core::connection::PluginLinkResult openPtyLink(const std::string& portPath, core::Size frameSize,
                                               std::int32_t frameRate)
{
    auto uart = core::connection::DataLinkUart::create(core::connection::getSerialPortInfo(portPath),
                                                       core::Baudrate::B_3000000, frameSize,
                                                       static_cast<std::uint32_t>(frameRate));
    if (!uart.isOk()) {
        return core::connection::PluginLinkResult::createError(uart.getMessage(), uart.getDetail());
    }
    return core::connection::PluginLinkResult(
        std::shared_ptr<core::connection::IDataLinkInterface>(std::make_shared<ForwardingLink>(uart.value())));
}

} // namespace fake_plugins
