/*
 * Implements the simulated core: receive takes the lock, reassembles frames from the byte stream
 * in pending_, logs each in requests_ and hands it to answer. answer checks checksum, command and
 * argument count, applies the first matching queued fault, and dispatches through the routes table
 * to a handler over memory_, files_ or bus_. A write that matches a restart plan silences the core
 * until downUntil_, may change the line rate and drops the buffered input; the plan's comeBack
 * runs after the lock is released. Memory writes can also move the line rate through the baud-rate
 * register and notify the write observers and the script.
 */
#include "sim/simulated_core.h"

#include <algorithm>
#include <numeric>

#include "core/connection/rude_tables.h"

namespace sim {

using core::connection::RUDEPacket;
using Command = RUDEPacket::Command;

// answer searches this table linearly; a command without an entry here is answered UNKNOWN_COMMAND
// even when the protocol table knows it.
const SimulatedCore::Route SimulatedCore::routes[] = {
    {Command::READ, &SimulatedCore::readMemory},
    {Command::WRITE, &SimulatedCore::writeMemory},
    {Command::FLASH_BURST_START, &SimulatedCore::startFlashBurst},
    {Command::FLASH_BURST_END, &SimulatedCore::endFlashBurst},
    {Command::FILE_OPEN, &SimulatedCore::openFile},
    {Command::FILE_CLOSE, &SimulatedCore::closeFile},
    {Command::FILE_READ, &SimulatedCore::readFile},
    {Command::FILE_WRITE, &SimulatedCore::writeFile},
    {Command::FILE_REMOVE, &SimulatedCore::removeFile},
    {Command::MAKE_DIRECTORY, &SimulatedCore::makeDirectory},
    {Command::FILE_SYSTEM_STAT, &SimulatedCore::fileSystemStat},
    {Command::BUS_WRITE, &SimulatedCore::writeBus},
    {Command::BUS_READ, &SimulatedCore::readBus},
};

std::vector<Reply> SimulatedCore::receive(std::span<const std::uint8_t> bytes)
{
    std::vector<Reply> replies;
    // Filled under the lock by restartIfTriggered and run after it is released, because comeBack
    // uses set-up calls that lock the same non-recursive mutex.
    std::function<void(SimulatedCore&)> comeBack;
    {
        std::scoped_lock lock(mutex_);
        receiveLocked(bytes, replies, comeBack);
    }
    // The new state is set up through the public set-up calls, which take the lock themselves.
    if (comeBack) {
        comeBack(*this);
    }
    return replies;
}

void SimulatedCore::receiveLocked(std::span<const std::uint8_t> bytes, std::vector<Reply>& replies,
                                  std::function<void(SimulatedCore&)>& comeBack)
{
    // A restarting core hears nothing.
    if (core::timeSource().now() < downUntil_) {
        // Bytes arriving during the down time are dropped, together with any half frame already
        // buffered.
        pending_.clear();
        return;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    for (;;) {
        // Resynchronise on the next byte that can start a frame.
        const auto start = std::find_if(pending_.begin(), pending_.end(), [](std::uint8_t b) { return (b & 0xF0) == 0xA0; });
        pending_.erase(pending_.begin(), start);
        // Byte 6 holds the payload length, so seven bytes are needed before the frame size is
        // known.
        if (pending_.size() < 7) {
            break;
        }
        const std::size_t frameSize = std::size_t{pending_[6]} + RUDEPacket::FRAME_OVERHEAD;
        // An incomplete frame waits in pending_ for the next receive call.
        if (pending_.size() < frameSize) {
            break;
        }
        RUDEPacket request(std::vector<std::uint8_t>(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameSize)));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(frameSize));
        // Logged before answering, so frames refused for checksum or command, and frames silenced
        // by a fault, still appear in requests().
        requests_.push_back(request);
        if (std::optional<Reply> reply = answer(request)) {
            replies.push_back(std::move(*reply));
            // Once a restart is taken, pending_ has been cleared and no further frame is handled
            // in this call.
            if (restartIfTriggered(request, comeBack)) {
                return;
            }
        }
    }
}

std::optional<Reply> SimulatedCore::answer(const RUDEPacket& request)
{
    const std::vector<std::uint8_t>& frame = request.getPacketData();
    const std::uint8_t id = request.getPacketId();
    const std::uint32_t address = request.getAddress();
    // Refusals built here carry no delay.
    const auto refuse = [&](Status status) {
        return Reply{0, RUDEPacket::createErrorResponse(id, address, status).getPacketData()};
    };

    // The sum of every byte but the last, kept to 8 bits, must equal the last byte.
    const auto sum = static_cast<std::uint8_t>(std::accumulate(frame.begin(), frame.end() - 1, 0u));
    if (sum != frame.back()) {
        return refuse(Status::WRONG_CHECKSUM);
    }
    // A command outside the protocol's table, or one this core does not implement (the reserved
    // file commands), is unknown here.
    const auto command = static_cast<Command>(frame[1]);
    const auto route = std::find_if(std::begin(routes), std::end(routes), [&](const Route& r) { return r.command == command; });
    // The command must be known both to the protocol's table and to routes.
    if (!core::connection::findRudeCommand(frame[1]) || route == std::end(routes)) {
        return refuse(Status::UNKNOWN_COMMAND);
    }
    if (!request.validateAsRequest().isOk()) {
        return refuse(Status::WRONG_ARGUMENT_COUNT);
    }

    // Taken only for requests that passed the checks above, so malformed frames use up none of a
    // fault's times.
    const std::optional<Fault> fault = takeFault(command, address);
    if (fault && fault->kind == Fault::Kind::ERROR_STATUS) {
        return refuse(fault->status);
    }
    // Returns before the handler, so a silenced request leaves the core's state unchanged.
    if (fault && fault->kind == Fault::Kind::SILENCE) {
        return std::nullopt;
    }

    // The handler runs before the way-back faults are applied, so state changes even when the
    // answer is then spoiled.
    const Outcome outcome = (this->*route->handler)(address, request.getPayloadData());
    std::uint8_t replyId = id;
    std::uint32_t replyAddress = address;
    Reply reply;
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::WRONG_PACKET_ID:
            // The cast wraps id 255 to 0.
            replyId = static_cast<std::uint8_t>(id + 1);
            break;
        case Fault::Kind::WRONG_ADDRESS:
            replyAddress = address + 1;
            break;
        case Fault::Kind::SLOW:
            reply.delay = fault->delay;
            break;
        default:
            break;
        }
    }
    const RUDEPacket response = outcome.status == Status::OK
                                    ? RUDEPacket::createOkResponse(replyId, replyAddress, outcome.data)
                                    : RUDEPacket::createErrorResponse(replyId, replyAddress, outcome.status);
    reply.bytes = response.getPacketData();
    if (fault && fault->kind == Fault::Kind::BAD_CHECKSUM) {
        // The last byte is the checksum; bumping it after the frame is built gives the host a
        // mismatch, with 0xFF wrapping to 0x00.
        ++reply.bytes.back();
    }
    return reply;
}

void SimulatedCore::injectFault(const Fault& fault)
{
    std::scoped_lock lock(mutex_);
    // A fault with times 0 is ignored rather than queued.
    if (fault.times > 0) {
        faults_.push_back(fault);
    }
}

void SimulatedCore::clearFaults()
{
    std::scoped_lock lock(mutex_);
    faults_.clear();
}

std::optional<Fault> SimulatedCore::takeFault(Command command, std::uint32_t address)
{
    // The first queued fault matching both filters wins; an unset command or address matches any
    // request.
    const auto fault = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
        return (!f.command || *f.command == command) && (!f.address || *f.address == address);
    });
    if (fault == faults_.end()) {
        return std::nullopt;
    }
    // Copied before the decrement may erase it from the queue.
    const Fault taken = *fault;
    if (--fault->times == 0) {
        faults_.erase(fault);
    }
    return taken;
}

void SimulatedCore::addRestart(Restart restart)
{
    std::scoped_lock lock(mutex_);
    // At most one plan per register and word; the new plan goes to the end.
    std::erase_if(restarts_, [&](const Restart& r) { return r.address == restart.address && r.word == restart.word; });
    restarts_.push_back(std::move(restart));
}

unsigned SimulatedCore::restartCount() const
{
    std::scoped_lock lock(mutex_);
    return restartCount_;
}

void SimulatedCore::noteHostBitRate(std::uint32_t bitRate)
{
    std::scoped_lock lock(mutex_);
    // 0 (unknown) is not recorded, and repeats are collapsed: notes 9600, 9600, 115200, 9600
    // record 9600, 115200, 9600.
    if (bitRate != 0 && (hostBitRates_.empty() || hostBitRates_.back() != bitRate)) {
        hostBitRates_.push_back(bitRate);
    }
}

void SimulatedCore::setGarblesAtWrongRate(bool garbles)
{
    std::scoped_lock lock(mutex_);
    garblesAtWrongRate_ = garbles;
}

bool SimulatedCore::garblesAtWrongRate() const
{
    std::scoped_lock lock(mutex_);
    return garblesAtWrongRate_;
}

std::vector<std::uint32_t> SimulatedCore::hostBitRates() const
{
    std::scoped_lock lock(mutex_);
    return hostBitRates_;
}

bool SimulatedCore::restartIfTriggered(const RUDEPacket& request, std::function<void(SimulatedCore&)>& comeBack)
{
    if (static_cast<Command>(request.getCommand()) != Command::WRITE) {
        return false;
    }
    const std::span<const std::uint8_t> payload = request.getPayloadData();
    // Only a WRITE with exactly four payload bytes can match a plan; the word is read least
    // significant byte first, so 01 00 00 00 is word 1.
    if (payload.size() != 4) {
        return false;
    }
    const std::uint32_t word = std::uint32_t{payload[0]} | std::uint32_t{payload[1]} << 8 |
                               std::uint32_t{payload[2]} << 16 | std::uint32_t{payload[3]} << 24;
    const auto restart = std::find_if(restarts_.begin(), restarts_.end(), [&](const Restart& r) {
        return r.address == request.getAddress() && r.word == word;
    });
    if (restart == restarts_.end()) {
        return false;
    }
    ++restartCount_;
    // receiveLocked drops every byte until the time source reaches this point.
    downUntil_ = core::saturatingAdd(core::timeSource().now(), restart->downTime);
    if (restart->bitRateAfter) {
        lineRate_ = *restart->bitRateAfter;
    }
    // Copied out, not run: receive calls it after releasing the lock.
    comeBack = restart->comeBack;
    // What the host sent after the reset word is lost with the restart.
    pending_.clear();
    return true;
}

std::vector<RUDEPacket> SimulatedCore::requests() const
{
    std::scoped_lock lock(mutex_);
    return requests_;
}

std::size_t SimulatedCore::requestCount(RUDEPacket::Command command) const
{
    std::scoped_lock lock(mutex_);
    // requests_ holds every complete frame, so malformed ones are counted too.
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(), [command](const RUDEPacket& request) {
        return request.getCommand() == static_cast<std::uint8_t>(command);
    }));
}

// The payloads below have passed validateAsRequest, so their fixed-size fields are present.

Outcome SimulatedCore::readMemory(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    if (script_) {
        // The script sees the read before it is carried out, so it can change what the answer
        // holds; the count is the single payload byte.
        script_->beforeRead(*this, address, payload[0]);
    }
    return memory_.read(address, payload[0]);
}

Outcome SimulatedCore::writeMemory(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    Outcome outcome = memory_.write(address, payload);
    constexpr std::uint32_t BAUDRATE_REGISTER = 0x400;
    // True only when the write covers all four bytes 0x400 to 0x403: 4 bytes at 0x3FE cover two
    // and do not count.
    const bool coversRegister = address <= BAUDRATE_REGISTER && address + payload.size() >= BAUDRATE_REGISTER + 4;
    // The word is taken from memory after the write, and only a core with a line rate and a
    // decoder moves it; a decoder answering empty leaves the rate as it was.
    if (outcome.status == Status::OK && lineRate_ && baudrateRegister_ && coversRegister) {
        const std::vector<std::uint8_t> bytes = memory_.peek(BAUDRATE_REGISTER, 4);
        const std::uint32_t word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        if (const std::optional<std::uint32_t> rate = baudrateRegister_(word)) {
            lineRate_ = rate;
        }
    }
    // Observers, then the script, run only on accepted writes, in that order.
    if (outcome.status == Status::OK) {
        for (const WriteObserver& observer : writeObservers_) {
            observer(memory_, address, payload);
        }
    }
    if (script_ && outcome.status == Status::OK) {
        script_->afterWrite(*this, address, payload);
    }
    return outcome;
}

void SimulatedCore::setLineRate(std::optional<std::uint32_t> bitRate)
{
    std::scoped_lock lock(mutex_);
    lineRate_ = bitRate;
}

std::optional<std::uint32_t> SimulatedCore::lineRate() const
{
    std::scoped_lock lock(mutex_);
    return lineRate_;
}

bool SimulatedCore::hears(std::uint32_t hostBitRate) const
{
    std::scoped_lock lock(mutex_);
    // An empty line rate hears the host at every rate.
    return !lineRate_ || *lineRate_ == hostBitRate;
}

void SimulatedCore::setBaudrateRegister(BaudrateRegister decode)
{
    std::scoped_lock lock(mutex_);
    baudrateRegister_ = std::move(decode);
}

Outcome SimulatedCore::startFlashBurst(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    // The unit count is read big-endian, unlike the little-endian words of restartIfTriggered and
    // the baud-rate register.
    const std::uint32_t units = std::uint32_t{payload[0]} << 24 | std::uint32_t{payload[1]} << 16 |
                                std::uint32_t{payload[2]} << 8 | std::uint32_t{payload[3]};
    return memory_.startFlashBurst(address, units);
}

Outcome SimulatedCore::endFlashBurst(std::uint32_t address, std::span<const std::uint8_t>)
{
    return memory_.endFlashBurst(address);
}

Outcome SimulatedCore::openFile(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    return files_.open(address, payload);
}

Outcome SimulatedCore::closeFile(std::uint32_t, std::span<const std::uint8_t>)
{
    return files_.close();
}

Outcome SimulatedCore::readFile(std::uint32_t, std::span<const std::uint8_t> payload)
{
    // The first payload byte is the number of bytes to read.
    return files_.read(payload[0]);
}

Outcome SimulatedCore::writeFile(std::uint32_t, std::span<const std::uint8_t> payload)
{
    return files_.write(payload);
}

Outcome SimulatedCore::removeFile(std::uint32_t, std::span<const std::uint8_t> payload)
{
    return files_.remove(payload);
}

Outcome SimulatedCore::makeDirectory(std::uint32_t, std::span<const std::uint8_t> payload)
{
    return files_.makeDirectory(payload);
}

Outcome SimulatedCore::fileSystemStat(std::uint32_t, std::span<const std::uint8_t>)
{
    return files_.stat();
}

Outcome SimulatedCore::writeBus(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    const std::size_t length = payload[0];
    // Payload layout: one length byte, that many register address bytes, then the data.
    return bus_.write(address, payload.subspan(1, length), payload.subspan(1 + length));
}

Outcome SimulatedCore::readBus(std::uint32_t address, std::span<const std::uint8_t> payload)
{
    const std::size_t length = payload[0];
    // The byte after the register address is the number of registers to read.
    return bus_.read(address, payload.subspan(1, length), payload[1 + length]);
}

} // namespace sim
