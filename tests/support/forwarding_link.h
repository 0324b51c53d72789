#pragma once
// A byte link that hands every operation to another link: the base of the test links that add a bit
// rate or a video stream in front of a simulated core's link, or hide what the link below can do (a
// plug-in's link is no serial port). Header-only, so the fake plug-in libraries can use it too.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "core/connection/data_link_interface.h"

namespace testing_support {

template <typename Base = core::connection::IDataLinkInterface>
class ForwardingLink : public Base {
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

} // namespace testing_support
