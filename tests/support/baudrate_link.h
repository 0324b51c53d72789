#pragma once
// An in-memory serial link to the simulated core whose bit rate can be read and changed, as a serial
// port's: the core hears the host only while both run at the same rate (see SimulatedCore::hears).

#include <cstdint>
#include <memory>
#include <span>

#include "core/connection/data_link_interface.h"
#include "support/forwarding_link.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"

namespace testing_support {

class BaudrateLink : public ForwardingLink<core::connection::IDataLinkWithBaudrate> {
public:
    // The line reads the rate only when bytes travel, after construction.
    BaudrateLink(sim::SimulatedCore& core, core::Baudrate::Item baudrate)
        : ForwardingLink(std::make_shared<sim::InMemoryLink>([this, &core](std::span<const std::uint8_t> bytes) {
              return core.hears(static_cast<std::uint32_t>(core::baudrateToBitRate(rate_)))
                         ? core.receive(bytes)
                         : std::vector<sim::Reply>{};
          })),
          rate_(baudrate)
    {
    }

    core::ValueResult<core::Baudrate::Item> getBaudrate() override { return rate_; }
    core::VoidResult setBaudrate(core::Baudrate::Item baudrate) override
    {
        if (!switchError.isOk()) {
            if (switchesBeforeError == 0) {
                return switchError;
            }
            --switchesBeforeError;
        }
        rate_ = baudrate;
        return core::VoidResult::createOk();
    }

    // Returned instead of switching, when set to an error, by every switch after the next
    // `switchesBeforeError` ones: a port that breaks between the switches of one rate change.
    core::VoidResult switchError = core::VoidResult::createOk();
    unsigned switchesBeforeError = 0;

private:
    core::Baudrate::Item rate_;
};

} // namespace testing_support
