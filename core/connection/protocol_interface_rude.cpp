/*
 * Implements the protocol interface over a RUDE data link. Each public request first checks its
 * arguments, then hands a packet-building lambda to readTransaction or writeShaped. These take
 * exchangeMutex_, stamp the next packet id, send, and wait in waitForResponse, which loops over
 * receivePacket until the answer with that id arrives. The link, packetId_, noResponseCount_ and
 * connectionLost_ change only under exchangeMutex_, and every count and error goes to the shared
 * status object. After a failed receive the rest of the deadline is slept out and the link
 * drained, so late bytes cannot pass for the next answer.
 */
#include "core/connection/protocol_interface_rude.h"

#include <algorithm>
#include <mutex>

#include "core/types/address_range.h"
#include "core/base/format.h"
#include "logging/logging.h"

namespace core::connection {

namespace {

using std::chrono::nanoseconds;

// Detail text of every no-connection error in this file.
constexpr const char* noLinkDetail = "no datalink interface";
// The file requests carry at most one full payload of path or data bytes.
constexpr std::size_t fileArgumentMax = RUDEPacket::MAX_PAYLOAD_SIZE;

// Tags the error with the NO_CONNECTION device code, so callers can tell it apart from argument
// errors, which carry no specific info.
VoidResult noConnectionError(const char* message)
{
    return VoidResult::createError(message, noLinkDetail, ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
}

VoidResult argumentError(const char* message, std::string detail)
{
    return VoidResult::createError(message, std::move(detail), nullptr);
}

// Needs at least four bytes and puts the first lowest. For example, bytes 0x78 0x56 0x34 0x12 give
// 0x12345678.
std::uint32_t littleEndian32(std::span<const std::uint8_t> bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Path arguments of the file requests: not empty and within one payload.
VoidResult checkPath(const char* message, std::span<const std::uint8_t> path)
{
    if (path.empty()) {
        return argumentError(message, "empty path");
    }
    // The limit is the full protocol payload; whether the attached link can carry it is checked
    // separately by checkFitsLink.
    if (path.size() > fileArgumentMax) {
        return argumentError(message, core::format("path size: {} max: {}", path.size(), fileArgumentMax));
    }
    return VoidResult::createOk();
}

// Links with frames smaller than a full RUDE frame (a plug-in's) cannot carry every argument that fits
// a payload: such a request is refused unsent instead of being handed to a link that cannot send it.
VoidResult checkFitsLink(const char* message, const char* what, std::size_t size, std::uint32_t maxPayload)
{
    // For example, a 200-byte path on a link that carries 100 payload bytes fails with the detail
    // "path size: 200 max: 100".
    if (size > maxPayload) {
        return argumentError(message, core::format("{} size: {} max: {}", what, size, maxPayload));
    }
    return VoidResult::createOk();
}

} // namespace

// The message is built from the operation name, so "File read" becomes "File read error!". The
// detail and specific info come from the underlying failure.
ValueResult<RUDEPacket> makeOperationError(const std::string& operation, std::string detail,
                                           const ResultSpecificInfo* info)
{
    return ValueResult<RUDEPacket>::createError(core::format("{} error!", operation), std::move(detail), info);
}

ProtocolInterfaceRUDE::ProtocolInterfaceRUDE(std::shared_ptr<Status> status) : status_(std::move(status)) {}

// Taking the lock makes a link swap wait for any running exchange. The no-response count and the
// lost flag are reset, so a new link starts with a fresh record.
void ProtocolInterfaceRUDE::setDataLink(const std::shared_ptr<IDataLinkInterface>& link)
{
    std::scoped_lock lock(exchangeMutex_);
    dataLink_.store(link);
    noResponseCount_ = 0;
    connectionLost_.store(false);
}

void ProtocolInterfaceRUDE::setConnectionLost()
{
    // Setting the flag under the lock makes it land between exchanges rather than during one.
    std::scoped_lock lock(exchangeMutex_);
    connectionLost_.store(true);
}

// Runs without the exchange lock and works on one atomic snapshot of the link. The result is the
// link's packet size minus the frame overhead, capped at the protocol maximum.
std::uint32_t ProtocolInterfaceRUDE::maxPayloadSize()
{
    const auto link = dataLink_.load();
    if (!link) {
        return 0;
    }
    const std::uint64_t packetSize = link->maxPacketSize();
    // Guards the unsigned subtraction below: a link whose packets cannot hold the frame overhead
    // offers no payload at all.
    if (packetSize < RUDEPacket::FRAME_OVERHEAD) {
        return 0;
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(packetSize - RUDEPacket::FRAME_OVERHEAD, RUDEPacket::MAX_PAYLOAD_SIZE));
}

// The id is one past the last one and wraps as a byte, so 255 is followed by 0. The id is then
// read back from the built packet, so packetId_ follows what was actually sent. It is called only
// under exchangeMutex_.
RUDEPacket ProtocolInterfaceRUDE::buildWithNextId(const PacketBuilder& build)
{
    RUDEPacket packet = build(static_cast<std::uint8_t>(packetId_ + 1));
    packetId_ = packet.getPacketId();
    return packet;
}

// Waits out the rest of the deadline so that any late bytes of the failed exchange arrive, then
// discards them before the next request. A deadline that has already passed skips the sleep.
void ProtocolInterfaceRUDE::sleepOutAndDrain(IDataLinkInterface& link, const core::Timeout& deadline)
{
    const core::DurationNs rest = deadline.remaining();
    if (rest > 0) {
        core::timeSource().sleepFor(rest);
    }
    link.dropPendingData();
}

VoidResult ProtocolInterfaceRUDE::read(std::span<std::uint8_t> out, std::uint32_t address, const nanoseconds& timeout)
{
    // This early check only gives a quick answer; readTransaction loads the link again under the
    // lock, since it may be swapped in between.
    if (!dataLink_.load()) {
        return noConnectionError("Unable to read - no connection!");
    }
    // An empty read sends nothing and succeeds, but only after a link was found.
    if (out.empty()) {
        return VoidResult::createOk();
    }
    // The count travels in one byte and the answer in one payload: a larger span cannot be asked for.
    const std::uint32_t maxPayload = maxPayloadSize();
    if (out.size() > maxPayload) {
        return argumentError("Unable to read!", core::format("data size: {} max: {}", out.size(), maxPayload));
    }
    const auto count = static_cast<std::uint8_t>(out.size());
    // allowShorter is false, so waitForResponse checks the answer with the exact-size validation
    // for count bytes.
    const ValueResult<RUDEPacket> response =
        readTransaction({"Read", "Unable to read - no connection!", address, count, false},
                        [&](std::uint8_t id) { return RUDEPacket::createReadRequest(id, address, count); }, timeout);
    if (!response.isOk()) {
        return response.toVoidResult();
    }
    const std::span<const std::uint8_t> payload = response.value().getPayloadData();
    // Relies on waitForResponse's size check to match the payload to out; no length is compared
    // here.
    std::copy(payload.begin(), payload.end(), out.begin());
    return VoidResult::createOk();
}

VoidResult ProtocolInterfaceRUDE::write(std::span<const std::uint8_t> data, std::uint32_t address,
                                        const nanoseconds& timeout)
{
    // Unlike read, an empty write succeeds even when there is no link.
    if (data.empty()) {
        return VoidResult::createOk();
    }
    if (!dataLink_.load()) {
        return noConnectionError("Unable to write - no connection!");
    }
    const std::uint32_t maxPayload = maxPayloadSize();
    if (data.size() > maxPayload) {
        return argumentError("Unable to write!", core::format("data size: {} max: {}", data.size(), maxPayload));
    }
    // The address is passed along so the acknowledgement is checked against the address the core
    // echoes.
    return writeShaped("Unable to write - no connection!", address,
                       [&](std::uint8_t id) { return RUDEPacket::createWriteRequest(id, address, data); }, timeout);
}

ValueResult<RUDEPacket> ProtocolInterfaceRUDE::readTransaction(const ReadShape& shape, const PacketBuilder& build,
                                                               const nanoseconds& timeout)
{
    // The lock spans sending and receiving, so exchanges of different threads never interleave on
    // the link.
    std::scoped_lock lock(exchangeMutex_);
    const auto link = dataLink_.load();
    if (!link) {
        return errorAs<RUDEPacket>(noConnectionError(shape.noConnectionMessage));
    }
    // The request is counted before sending, so failed sends count as requests too.
    status_->incrementRequestCount();
    const RUDEPacket request = buildWithNextId(build);
    LOG_CONNECTION(INFO) << shape.operation << " sending: " << request.toString();

    // The deadline covers the whole exchange, sending included.
    const core::Timeout deadline(timeout.count());
    const VoidResult sent = link->write(request.getPacketData(), timeout);
    if (!sent.isOk()) {
        status_->addSendError(sent);
        return errorAs<RUDEPacket>(sent);
    }
    return waitForResponse(*link, request.getPacketId(), shape.address, shape.dataSize, deadline.remaining(),
                           shape.operation, shape.allowShorter);
}

VoidResult ProtocolInterfaceRUDE::writeShaped(const char* noConnectionMessage, std::uint32_t address,
                                              const PacketBuilder& build, const nanoseconds& timeout)
{
    std::scoped_lock lock(exchangeMutex_);
    const auto link = dataLink_.load();
    if (!link) {
        return noConnectionError(noConnectionMessage);
    }
    // Must be called with exchangeMutex_ held; the packet id is taken here, inside the lock.
    return writeTransaction(*link, buildWithNextId(build), address, timeout);
}

// Expects a bare acknowledgement: a data size of 0 and no shorter answers allowed. The caller
// holds exchangeMutex_.
VoidResult ProtocolInterfaceRUDE::writeTransaction(IDataLinkInterface& link, const RUDEPacket& packet,
                                                   std::uint32_t address, const nanoseconds& timeout)
{
    status_->incrementRequestCount();
    packetId_ = packet.getPacketId();
    LOG_CONNECTION(INFO) << "Write sending: " << packet.toString();

    const core::Timeout deadline(timeout.count());
    const VoidResult sent = link.write(packet.getPacketData(), timeout);
    if (!sent.isOk()) {
        status_->addSendError(sent);
        return sent;
    }
    return waitForResponse(link, packet.getPacketId(), address, 0, deadline.remaining(), "Write", false)
        .toVoidResult();
}

// A fresh Timeout is built from the remaining time, and every receivePacket call shares it. Once
// it runs out, receivePacket fails, and that ends the loop.
ValueResult<RUDEPacket> ProtocolInterfaceRUDE::waitForResponse(IDataLinkInterface& link, std::uint8_t packetId,
                                                               std::uint32_t address, std::uint32_t dataSize,
                                                               core::DurationNs remaining, const std::string& operation,
                                                               bool allowShorter)
{
    const core::Timeout deadline(remaining);
    for (;;) {
        ValueResult<RUDEPacket> received = receivePacket(link, deadline, operation);
        if (!received.isOk()) {
            return received;
        }
        const RUDEPacket& packet = received.value();

        // The core echoes the address: a stale answer to another request fails here, and only a
        // well-formed answer to this address with another packet id is skipped below.
        const VoidResult response = packet.validateAsResponse(address);
        // A malformed answer or one for another address ends the exchange. Line state is unknown
        // then, so the link is drained first.
        if (!response.isOk()) {
            LOG_CONNECTION(WARNING) << core::format(
                "Invalid response: {} (expected packetId: {} address: {} dataSize: {})", packet.toString(),
                unsigned{packetId}, toHexString(address), dataSize);
            ValueResult<RUDEPacket> error =
                makeOperationError(operation, response.getDetail(), response.getSpecificInfo());
            status_->addResponseError(error.toVoidResult());
            sleepOutAndDrain(link, deadline);
            return error;
        }

        // A well-formed answer with another id is dropped and the wait goes on under the same
        // deadline, so stray answers cannot stretch the exchange.
        if (packet.getPacketId() != packetId) {
            LOG_CONNECTION(WARNING) << core::format("Response dropped: {} (expected packetId: {})", packet.toString(),
                                                    unsigned{packetId});
            continue;
        }

        // Every caller passes a one-byte count or 0, 4 or 8, so the narrowing keeps the value.
        const auto expected = static_cast<std::uint8_t>(dataSize);
        // allowShorter is true only for file reads, which pick the maximum-size validation instead
        // of the exact one.
        const VoidResult ok = allowShorter ? packet.validateAsOkResponseMaxSize(address, expected)
                                           : packet.validateAsOkResponse(address, expected);
        if (!ok.isOk()) {
            ValueResult<RUDEPacket> error = makeOperationError(operation, ok.getDetail(), ok.getSpecificInfo());
            status_->addResponseError(error.toVoidResult());
            return error;
        }
        return received;
    }
}

// Reads the fixed-size header first and then asks it how many bytes are still to come, so a frame
// is read in at most two link reads.
ValueResult<RUDEPacket> ProtocolInterfaceRUDE::receivePacket(IDataLinkInterface& link, const core::Timeout& deadline,
                                                             const std::string& operation)
{
    std::vector<std::uint8_t> bytes(RUDEPacket::HEADER_SIZE);
    const VoidResult header = link.read(bytes, nanoseconds(deadline.remaining()));
    if (!header.isOk()) {
        status_->addReceiveError(header);
        // Only "nothing arrived" counts towards a core that stopped answering.
        if (deviceCodeOf(header) == ResultDeviceInfo::NO_RESPONSE) {
            ++noResponseCount_;
            // The third no-response in a row marks the connection lost: counts 1 and 2 only warn.
            // Only setDataLink clears the flag again.
            if (noResponseCount_ > 2) {
                LOG_CONNECTION(WARNING) << core::format("Straight no responses: {}x - connection lost",
                                                        noResponseCount_);
                connectionLost_.store(true);
            } else {
                LOG_CONNECTION(WARNING) << core::format("Straight no responses: {}x", noResponseCount_);
            }
        }
        sleepOutAndDrain(link, deadline);
        return makeOperationError(operation, header.getDetail(), header.getSpecificInfo());
    }
    noResponseCount_ = 0;

    // The header is parsed on its own only to learn the length of the rest of the frame.
    RUDEPacket headerPacket(bytes);
    // A header that gives no valid length leaves the rest of the frame unread, so the line is
    // drained.
    const ValueResult<std::uint8_t> expected = headerPacket.getExpectedDataSize();
    if (!expected.isOk()) {
        LOG_CONNECTION(WARNING) << core::format("{} received: {} (expectedDataSize NOK)", operation,
                                                headerPacket.toString());
        ValueResult<RUDEPacket> error = makeOperationError(operation, expected.getDetail(), expected.getSpecificInfo());
        status_->addResponseError(error.toVoidResult());
        sleepOutAndDrain(link, deadline);
        return error;
    }

    // The header holds the first payload byte (or the checksum): n more bytes complete the frame.
    const std::uint8_t rest = expected.value();
    if (rest > 0) {
        // Resizing keeps the header bytes in front, and the tail is read straight after them.
        bytes.resize(RUDEPacket::HEADER_SIZE + rest);
        const VoidResult tail =
            link.read(std::span(bytes).subspan(RUDEPacket::HEADER_SIZE), nanoseconds(deadline.remaining()));
        // A missing tail is recorded as a receive error but not counted as a no-response, since
        // the header did arrive.
        if (!tail.isOk()) {
            LOG_CONNECTION(INFO) << core::format("{} received: {}", operation, headerPacket.toString());
            ValueResult<RUDEPacket> error = makeOperationError(operation, tail.getDetail(), tail.getSpecificInfo());
            status_->addReceiveError(error.toVoidResult());
            sleepOutAndDrain(link, deadline);
            return error;
        }
    }
    // Only the complete frame is returned; it is checked against the request in waitForResponse.
    RUDEPacket packet(std::move(bytes));
    LOG_CONNECTION(INFO) << core::format("{} received: {}", operation, packet.toString());
    return packet;
}

// Arguments are checked before the link, so a bad path is reported even without a connection. mode
// takes the address slot of the shape, so the answer is checked against mode, and its four payload
// bytes are decoded little-endian.
ValueResult<std::uint32_t> ProtocolInterfaceRUDE::openFile(std::uint32_t mode, std::span<const std::uint8_t> path,
                                                           const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to open file - no connection!";
    if (const VoidResult valid = checkPath("Unable to open file!", path); !valid.isOk()) {
        return errorAs<std::uint32_t>(valid);
    }
    if (!dataLink_.load()) {
        return errorAs<std::uint32_t>(noConnectionError(noConnection));
    }
    if (const VoidResult fits = checkFitsLink("Unable to open file!", "path", path.size(), maxPayloadSize());
        !fits.isOk()) {
        return errorAs<std::uint32_t>(fits);
    }
    const ValueResult<RUDEPacket> response =
        readTransaction({"File open", noConnection, mode, 4, false},
                        [&](std::uint8_t id) { return RUDEPacket::createFileOpenRequest(id, mode, path); }, timeout);
    if (!response.isOk()) {
        return errorAs<std::uint32_t>(response);
    }
    return littleEndian32(response.value().getPayloadData());
}

VoidResult ProtocolInterfaceRUDE::closeFile(const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to close file - no connection!";
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    // There is no address to echo, so 0 stands in the address slot for the acknowledgement check.
    return writeShaped(noConnection, 0, [](std::uint8_t id) { return RUDEPacket::createFileCloseRequest(id); },
                       timeout);
}

ValueResult<std::vector<std::uint8_t>> ProtocolInterfaceRUDE::readFile(std::uint8_t count, const nanoseconds& timeout)
{
    using Bytes = std::vector<std::uint8_t>;
    constexpr const char* noConnection = "Unable to read file - no connection!";
    // A zero count is refused before the link is looked at.
    if (count == 0) {
        return ValueResult<Bytes>::createError("Unable to read file!", "data size = 0");
    }
    if (!dataLink_.load()) {
        return errorAs<Bytes>(noConnectionError(noConnection));
    }
    const ValueResult<RUDEPacket> response =
        readTransaction({"File read", noConnection, 0, count, true},
                        [&](std::uint8_t id) { return RUDEPacket::createFileReadRequest(id, count); }, timeout);
    if (!response.isOk()) {
        return errorAs<Bytes>(response);
    }
    const std::span<const std::uint8_t> payload = response.value().getPayloadData();
    return Bytes(payload.begin(), payload.end());
}

VoidResult ProtocolInterfaceRUDE::writeFile(std::span<const std::uint8_t> data, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to write file - no connection!";
    if (data.empty()) {
        return argumentError("Unable to write file!", "data size = 0");
    }
    // The protocol limit comes first, then the link's own limit through checkFitsLink.
    if (data.size() > fileArgumentMax) {
        return argumentError("Unable to write file!",
                             core::format("data size: {} max: {}", data.size(), fileArgumentMax));
    }
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    if (const VoidResult fits = checkFitsLink("Unable to write file!", "data", data.size(), maxPayloadSize());
        !fits.isOk()) {
        return fits;
    }
    return writeShaped(noConnection, 0, [&](std::uint8_t id) { return RUDEPacket::createFileWriteRequest(id, data); },
                       timeout);
}

VoidResult ProtocolInterfaceRUDE::removeFile(std::span<const std::uint8_t> path, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to remove file - no connection!";
    // Same checks and order as createDirectory: the path, then the link, then the link's payload
    // limit.
    if (const VoidResult valid = checkPath("Unable to remove file!", path); !valid.isOk()) {
        return valid;
    }
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    if (const VoidResult fits = checkFitsLink("Unable to remove file!", "path", path.size(), maxPayloadSize());
        !fits.isOk()) {
        return fits;
    }
    return writeShaped(noConnection, 0, [&](std::uint8_t id) { return RUDEPacket::createFileRemoveRequest(id, path); },
                       timeout);
}

VoidResult ProtocolInterfaceRUDE::createDirectory(std::span<const std::uint8_t> path, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to create directory - no connection!";
    if (const VoidResult valid = checkPath("Unable to create directory!", path); !valid.isOk()) {
        return valid;
    }
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    if (const VoidResult fits = checkFitsLink("Unable to create directory!", "path", path.size(), maxPayloadSize());
        !fits.isOk()) {
        return fits;
    }
    return writeShaped(noConnection, 0,
                       [&](std::uint8_t id) { return RUDEPacket::createMakeDirectoryRequest(id, path); }, timeout);
}

ValueResult<std::pair<std::uint32_t, std::uint32_t>> ProtocolInterfaceRUDE::getFileSystemStat(const nanoseconds& timeout)
{
    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    constexpr const char* noConnection = "Unable to read filesystem statistics - no connection!";
    if (!dataLink_.load()) {
        return errorAs<Pair>(noConnectionError(noConnection));
    }
    const ValueResult<RUDEPacket> response =
        readTransaction({"File fs stat", noConnection, 0, 8, false},
                        [](std::uint8_t id) { return RUDEPacket::createFileSystemStatRequest(id); }, timeout);
    if (!response.isOk()) {
        return errorAs<Pair>(response);
    }
    const std::span<const std::uint8_t> payload = response.value().getPayloadData();
    return Pair(littleEndian32(payload.first(4)), littleEndian32(payload.subspan(4)));
}

ValueResult<std::vector<std::uint8_t>> ProtocolInterfaceRUDE::readBus(std::uint32_t address,
                                                                      std::span<const std::uint8_t> registerAddress,
                                                                      std::uint8_t count, const nanoseconds& timeout)
{
    using Bytes = std::vector<std::uint8_t>;
    constexpr const char* noConnection = "Unable to read bus - no connection!";
    // The request carries the length byte, the register address and the count in one payload.
    constexpr std::size_t registerAddressMax = RUDEPacket::MAX_PAYLOAD_SIZE - 2;
    if (!dataLink_.load()) {
        return errorAs<Bytes>(noConnectionError(noConnection));
    }
    if (registerAddress.size() > registerAddressMax) {
        return ValueResult<Bytes>::createError(
            "Unable to read bus!",
            core::format("register address size: {} max: {}", registerAddress.size(), registerAddressMax));
    }
    const std::uint32_t maxPayload = maxPayloadSize();
    // The request needs the register address plus two bytes, and the answer needs count bytes;
    // both must fit the link's payload.
    if (registerAddress.size() + 2 > maxPayload || count > maxPayload) {
        return ValueResult<Bytes>::createError("Unable to read bus!",
                                               "request or response exceeds maximum packet data size");
    }
    const ValueResult<RUDEPacket> response = readTransaction(
        {"Bus read", noConnection, address, count, false},
        [&](std::uint8_t id) { return RUDEPacket::createBusReadRequest(id, address, registerAddress, count); },
        timeout);
    if (!response.isOk()) {
        return errorAs<Bytes>(response);
    }
    const std::span<const std::uint8_t> payload = response.value().getPayloadData();
    return Bytes(payload.begin(), payload.end());
}

VoidResult ProtocolInterfaceRUDE::writeBus(std::uint32_t address, std::span<const std::uint8_t> registerAddress,
                                           std::span<const std::uint8_t> data, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to write bus - no connection!";
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    // One length byte, then the register address, then the data: a 3-byte register address with 10
    // data bytes needs 14 payload bytes.
    const std::size_t payloadSize = 1 + registerAddress.size() + data.size();
    if (registerAddress.size() > RUDEPacket::MAX_PAYLOAD_SIZE - 1 || payloadSize > RUDEPacket::MAX_PAYLOAD_SIZE) {
        return argumentError("Unable to write bus!", "register address and data exceed RUDE payload size");
    }
    // The protocol limit is checked first, then the smaller limit of the attached link.
    if (payloadSize > maxPayloadSize()) {
        return argumentError("Unable to write bus!", "request exceeds maximum packet data size");
    }
    return writeShaped(
        noConnection, address,
        [&](std::uint8_t id) { return RUDEPacket::createBusWriteRequest(id, address, registerAddress, data); },
        timeout);
}

// No argument checks are made here. The answer is an acknowledgement checked against the echoed
// address, and the error text is the plain write one.
VoidResult ProtocolInterfaceRUDE::startFlashBurst(std::uint32_t address, std::uint32_t size, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to write - no connection!";
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    return writeShaped(noConnection, address,
                       [&](std::uint8_t id) { return RUDEPacket::createFlashBurstStartRequest(id, address, size); },
                       timeout);
}

// Like startFlashBurst, but the request carries only the address.
VoidResult ProtocolInterfaceRUDE::endFlashBurst(std::uint32_t address, const nanoseconds& timeout)
{
    constexpr const char* noConnection = "Unable to write - no connection!";
    if (!dataLink_.load()) {
        return noConnectionError(noConnection);
    }
    return writeShaped(noConnection, address,
                       [&](std::uint8_t id) { return RUDEPacket::createFlashBurstEndRequest(id, address); }, timeout);
}

} // namespace core::connection
