#pragma once
// An in-memory serial link to the simulated core whose bit rate can be read and changed, as a serial
// port's: the core hears the host only while both run at the same rate (see SimulatedCore::hears).

#include <cstdint>
#include <memory>
#include <span>

#include "core/connection/data_link_interface.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"

namespace testing_support {

class BaudrateLink : public core::connection::IDataLinkWithBaudrate {
public:
    BaudrateLink(sim::SimulatedCore& core, core::Baudrate::Item baudrate)
        : rate_(baudrate),
          line_(std::make_shared<sim::InMemoryLink>([this, &core](std::span<const std::uint8_t> bytes) {
              return core.hears(static_cast<std::uint32_t>(core::baudrateToBitRate(rate_)))
                         ? core.receive(bytes)
                         : std::vector<sim::Reply>{};
          }))
    {
    }

    bool isOpen() override { return line_->isOpen(); }
    void disconnect() override { line_->disconnect(); }
    std::uint64_t maxPacketSize() override { return line_->maxPacketSize(); }
    core::VoidResult read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout) override
    {
        return line_->read(data, timeout);
    }
    core::VoidResult write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout) override
    {
        return line_->write(data, timeout);
    }
    void dropPendingData() override { line_->dropPendingData(); }
    bool hasConnectionError() override { return line_->hasConnectionError(); }

    core::ValueResult<core::Baudrate::Item> getBaudrate() override { return rate_; }
    core::VoidResult setBaudrate(core::Baudrate::Item baudrate) override
    {
        if (!switchError.isOk()) {
            return switchError;
        }
        rate_ = baudrate;
        return core::VoidResult::createOk();
    }

    // Returned by the next switches instead of switching, when set to an error.
    core::VoidResult switchError = core::VoidResult::createOk();

private:
    core::Baudrate::Item rate_;
    std::shared_ptr<sim::InMemoryLink> line_;
};

} // namespace testing_support
