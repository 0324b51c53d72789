#pragma once
// A device interface with a file system and register bus (the 1280-class layering, here over the
// 640-class memory map) on the protocol client, talking over an in-memory link to the simulated core,
// on the fake clock.

#include <memory>

#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_device_interface.h"
#include "core/connection/rude_file_system_device_interface.h"
#include "core/models/dod640/memory_space_dod640.h"
#include "core/base/time_source.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"

namespace testing_support {

using PlainDevice = core::connection::RudeDeviceInterfaceBase<core::MemorySpaceDod640,
                                                              core::MemoryDescriptorDod640>;
using FileSystemDevice =
    core::connection::RudeBusDeviceInterfaceBase<core::connection::RudeFileSystemDeviceInterfaceBase<PlainDevice>>;

struct SimulatedFileSystemDevice {
    static constexpr core::connection::AddressRange STATUS_RANGE{0x8, 0xB};

    SimulatedFileSystemDevice() { protocol->setDataLink(link); }

    template <typename Device>
    std::shared_ptr<Device> make()
    {
        return std::make_shared<Device>(0, protocol,
                                        core::MemorySpaceDod640(core::DeviceTypeDod640::USER), status,
                                        STATUS_RANGE);
    }

    CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link = sim::InMemoryLink::to(core);
    std::shared_ptr<core::connection::Status> status = std::make_shared<core::connection::Status>();
    std::shared_ptr<core::connection::ProtocolInterfaceRUDE> protocol =
        std::make_shared<core::connection::ProtocolInterfaceRUDE>(status);
    std::shared_ptr<FileSystemDevice> device = make<FileSystemDevice>();
};

} // namespace testing_support
