// A whole file assembled from the pieces a core sends: the open answer announces the size, then each
// piece request is answered by the input, with any length up to the one asked for, with an error
// status, or not at all.
//
// Input: bytes 0-3 the size the open answer announces (little-endian), byte 4 the link's payload size
// (1-255), then one answer per piece request: [control][length][length bytes]. Control bit 7 answers
// with the error status (control & 0x0F) instead, bit 6 stays silent. Piece requests after the input is
// used up meet silence. A file that reads must be exactly the announced size and the pieces in order;
// whatever happens, the file is closed and the connection free again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/base/time_source.h"
#include "core/connection/connection_status.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_file_system.h"
#include "core/connection/rude_packet.h"
#include "sim/in_memory_link.h"
#include "sim/outcome.h"
#include "fuzz_require.h"

namespace {

using fuzzing::require;

using Bytes = std::vector<std::uint8_t>;
using core::connection::RUDEPacket;
using Command = RUDEPacket::Command;

class PieceServer {
public:
    PieceServer(std::uint32_t announced, std::span<const std::uint8_t> answers) : announced_(announced), answers_(answers)
    {
    }

    std::vector<sim::Reply> answer(std::span<const std::uint8_t> request)
    {
        if (request.size() < RUDEPacket::FRAME_OVERHEAD) {
            return {};
        }
        const auto id = static_cast<std::uint8_t>(request[0] & 0x0F);
        const std::uint32_t address = sim::readLittleEndian32(request.subspan(2, 4));
        const auto reply = [&](const RUDEPacket& packet) { return std::vector<sim::Reply>{{0, packet.getPacketData()}}; };
        switch (static_cast<Command>(request[1])) {
        case Command::FILE_OPEN:
            return reply(RUDEPacket::createOkResponse(
                id, address,
                Bytes{static_cast<std::uint8_t>(announced_), static_cast<std::uint8_t>(announced_ >> 8),
                      static_cast<std::uint8_t>(announced_ >> 16), static_cast<std::uint8_t>(announced_ >> 24)}));
        case Command::FILE_READ: {
            if (answers_.size() < 2) {
                return {};
            }
            const std::uint8_t control = answers_[0];
            const std::size_t length = std::min<std::size_t>(answers_[1], answers_.size() - 2);
            const Bytes piece(answers_.begin() + 2, answers_.begin() + 2 + static_cast<std::ptrdiff_t>(length));
            answers_ = answers_.subspan(2 + length);
            if ((control & 0x80) != 0) {
                return reply(RUDEPacket::createErrorResponse(id, address, static_cast<RUDEPacket::Status>(control & 0x0F)));
            }
            if ((control & 0x40) != 0) {
                return {};
            }
            served_.push_back(piece);
            return reply(RUDEPacket::createOkResponse(id, address, piece));
        }
        default:
            return reply(RUDEPacket::createOkResponse(id, address, {}));
        }
    }

    // The pieces answered with success, in order; the client may have refused some.
    const std::vector<Bytes>& served() const { return served_; }

private:
    std::uint32_t announced_;
    std::span<const std::uint8_t> answers_;
    std::vector<Bytes> served_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    core::ManualTimeSource clock;
    const core::ScopedTimeSource installed(clock);
    const std::uint32_t announced = sim::readLittleEndian32({data, 4});
    const auto server = std::make_shared<PieceServer>(announced, std::span<const std::uint8_t>(data + 5, size - 5));
    const auto link = std::make_shared<sim::InMemoryLink>(
        [server](std::span<const std::uint8_t> request) { return server->answer(request); });
    link->setMaxPacketSize(RUDEPacket::FRAME_OVERHEAD + std::max<std::uint8_t>(data[4], 1));
    auto protocol = std::make_shared<core::connection::ProtocolInterfaceRUDE>(
        std::make_shared<core::connection::Status>());
    protocol->setDataLink(link);
    std::shared_mutex connection;
    core::connection::RudeFileSystem files(protocol, connection);

    const auto content = files.readFile("/file.bin", {});
    if (content.isOk()) {
        require(content.value().size() == announced, "a file read with another size than announced");
        // Every piece served was taken, in order: a refused one ends the read with an error.
        Bytes joined;
        for (const Bytes& piece : server->served()) {
            joined.insert(joined.end(), piece.begin(), piece.end());
        }
        require(joined == content.value(), "a file read differs from the pieces the core sent");
    } else {
        require(!content.getMessage().empty(), "a failed file read without message");
    }
    require(connection.try_lock(), "a file read left the connection locked");
    connection.unlock();
    protocol->setDataLink(nullptr);
    return 0;
}
