// The RUDE protocol client talking to a hostile core: every request is answered with bytes from the
// input, optionally made plausible (matching packet id, echoed address, right length byte and
// checksum) so the fuzzer reaches the checks behind the frame checks.
//
// Input: four operation bytes, then answers, each [control][length][length bytes]. Control bit 0 sets
// the request's packet id, bit 1 echoes its address, bit 2 sets the length byte, bit 3 fixes the
// checksum. Requests without an answer left meet silence, so the time-out paths run too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/base/time_source.h"
#include "core/connection/connection_status.h"
#include "core/connection/protocol_interface_rude.h"
#include "sim/in_memory_link.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using core::connection::ProtocolInterfaceRUDE;

class HostilePeer {
public:
    explicit HostilePeer(std::span<const std::uint8_t> answers) : answers_(answers) {}

    std::vector<sim::Reply> answer(std::span<const std::uint8_t> request)
    {
        if (answers_.size() < 2) {
            return {};
        }
        const std::uint8_t control = answers_[0];
        const std::size_t length = std::min<std::size_t>(answers_[1], answers_.size() - 2);
        Bytes bytes(answers_.begin() + 2, answers_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
        answers_ = answers_.subspan(2 + length);
        if ((control & 1) != 0 && !bytes.empty() && !request.empty()) {
            bytes[0] = static_cast<std::uint8_t>(0xA0 | (request[0] & 0x0F));
        }
        if ((control & 2) != 0 && bytes.size() >= 6 && request.size() >= 6) {
            std::copy(request.begin() + 2, request.begin() + 6, bytes.begin() + 2);
        }
        if ((control & 4) != 0 && bytes.size() >= 8) {
            bytes[6] = static_cast<std::uint8_t>(bytes.size() - 8);
        }
        if ((control & 8) != 0 && !bytes.empty()) {
            std::uint8_t sum = 0;
            for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
                sum = static_cast<std::uint8_t>(sum + bytes[i]);
            }
            bytes.back() = sum;
        }
        return {{0, std::move(bytes)}};
    }

private:
    std::span<const std::uint8_t> answers_;
};

void runOperation(ProtocolInterfaceRUDE& client, std::uint8_t operation)
{
    const std::chrono::nanoseconds second = std::chrono::seconds(1);
    const Bytes path{'/', 'a'};
    const Bytes data{1, 2, 3, 4};
    Bytes out(operation % 2 == 0 ? 4 : 200);
    switch (operation % 13) {
    case 0: (void)client.read(out, 0x10, second); break;
    case 1: (void)client.write(data, 0x10, second); break;
    case 2: (void)client.openFile(1, path, second); break;
    case 3: (void)client.closeFile(second); break;
    case 4: (void)client.readFile(static_cast<std::uint8_t>(operation), second); break;
    case 5: (void)client.writeFile(data, second); break;
    case 6: (void)client.removeFile(path, second); break;
    case 7: (void)client.createDirectory(path, second); break;
    case 8: (void)client.getFileSystemStat(second); break;
    case 9: (void)client.readBus(0x30, Bytes{1}, static_cast<std::uint8_t>(operation), second); break;
    case 10: (void)client.writeBus(0x30, Bytes{1}, data, second); break;
    case 11: (void)client.startFlashBurst(0x1000, 0x100, second); break;
    default: (void)client.endFlashBurst(0x1000, second); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    core::ManualTimeSource clock;
    const core::ScopedTimeSource installed(clock);
    const auto peer = std::make_shared<HostilePeer>(std::span<const std::uint8_t>(data + 4, size - 4));
    const auto link = std::make_shared<sim::InMemoryLink>(
        [peer](std::span<const std::uint8_t> request) { return peer->answer(request); });
    ProtocolInterfaceRUDE client(std::make_shared<core::connection::Status>());
    client.setDataLink(link);
    for (std::size_t i = 0; i < 4; ++i) {
        runOperation(client, data[i]);
    }
    client.setDataLink(nullptr);
    return 0;
}
