#pragma once
// A 640-class device interface on the protocol client, talking over an in-memory link to the
// simulated core running main firmware, on the fake clock. Tests can script how the next requests are
// answered and cancel the operation when a given request reaches the core.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_flash_device_interface.h"
#include "core/models/dod640/memory_space_dod640.h"
#include "core/base/progress_notifier.h"
#include "core/base/time_source.h"
#include "sim/core_640.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"

namespace testing_support {

using DeviceInterface640 =
    core::connection::RudeFlashDeviceInterfaceBase<core::MemorySpaceDod640,
                                                   core::MemoryDescriptorDod640,
                                                   core::MemoryTypeDod640, 8>;

class Device640Fixture : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;
    using RUDEPacket = core::connection::RUDEPacket;

    static constexpr core::connection::AddressRange STATUS_RANGE{0x0000000C, 0x0000000F};

    Device640Fixture()
    {
        sim::become640(core, sim::Firmware640::USER);
        protocol->setDataLink(link);
        link->setPeer([this](std::span<const std::uint8_t> bytes) { return answer(bytes); });
    }

    std::shared_ptr<DeviceInterface640> makeDevice(std::int32_t byteOrder = 0)
    {
        return std::make_shared<DeviceInterface640>(byteOrder, protocol,
                                                    core::MemorySpaceDod640(core::DeviceTypeDod640::USER),
                                                    status, STATUS_RANGE);
    }

    // The next requests, one letter each, are answered: S by the core, F with a transfer error
    // (WRONG CHECKSUM), B busy (CAMERA NOT READY), W WRONG ADDRESS, N not at all. Later ones by the core.
    void script(std::string pattern)
    {
        pattern_ = std::move(pattern);
        patternStart_ = sent_.size();
    }
    // The progress sequence is cancelled when the next request number `index` (0 = the next one)
    // reaches the core.
    void cancelAtRequest(std::size_t index) { cancelAt_ = sent_.size() + index; }

    // The requests that reached the core, answered or not.
    const std::vector<RUDEPacket>& sent() const { return sent_; }
    std::vector<RUDEPacket> sentWithCommand(RUDEPacket::Command command) const
    {
        std::vector<RUDEPacket> matching;
        for (const RUDEPacket& packet : sent_) {
            if (packet.getCommand() == static_cast<std::uint8_t>(command)) {
                matching.push_back(packet);
            }
        }
        return matching;
    }

    // Bytes done so far on the progress sub-task.
    int progressDone() const { return progress.getTask().getImpl()->done(); }

    CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link = std::make_shared<sim::InMemoryLink>();
    std::shared_ptr<core::connection::Status> status = std::make_shared<core::connection::Status>();
    std::shared_ptr<core::connection::ProtocolInterfaceRUDE> protocol =
        std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
    std::shared_ptr<DeviceInterface640> device = makeDevice();
    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    core::ProgressController progress = notifier->getProgressSequence().createSubTask("transfer", true);

private:
    std::vector<sim::Reply> answer(std::span<const std::uint8_t> bytes)
    {
        const RUDEPacket request(Bytes(bytes.begin(), bytes.end()));
        const std::size_t index = sent_.size();
        sent_.push_back(request);
        if (cancelAt_ == index) {
            notifier->cancel();
        }
        const std::size_t step = index - patternStart_;
        const char what = index >= patternStart_ && step < pattern_.size() ? pattern_[step] : 'S';
        const auto refuse = [&](RUDEPacket::Status code) {
            const RUDEPacket refusal =
                RUDEPacket::createErrorResponse(request.getPacketId(), request.getAddress(), code);
            return std::vector<sim::Reply>{{0, refusal.getPacketData()}};
        };
        switch (what) {
        case 'F':
            return refuse(RUDEPacket::Status::WRONG_CHECKSUM);
        case 'B':
            return refuse(RUDEPacket::Status::CAMERA_NOT_READY);
        case 'W':
            return refuse(RUDEPacket::Status::WRONG_ADDRESS);
        case 'N':
            return {};
        default:
            return core.receive(bytes);
        }
    }

    std::string pattern_;
    std::size_t patternStart_ = 0;
    std::optional<std::size_t> cancelAt_;
    std::vector<RUDEPacket> sent_;
};

} // namespace testing_support
