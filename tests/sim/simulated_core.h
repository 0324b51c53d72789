#pragma once
// A simulated thermal core that speaks RUDE: bytes from the host go in, answer frames (each with the
// delay after which it leaves the core) come out. Frames are reassembled from any split of the byte
// stream and answered through RUDEPacket's builders, from the core's memory, file system and register
// bus. Faults can be queued to test how the host copes with a misbehaving core.
//
// The core is transport-free: an in-memory link (sim/in_memory_link.h) serves it to unit tests, and a
// pseudo-terminal server can feed it the bytes of a real serial port.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/connection/rude_packet.h"
#include "core/base/time_source.h"
#include "sim/outcome.h"
#include "sim/sim_file_system.h"
#include "sim/sim_memory.h"
#include "sim/sim_register_bus.h"
#include "sim/sim_restart.h"

namespace sim {

// One answer frame and how long after the request it leaves the core.
struct Reply {
    core::DurationNs delay = 0;
    std::vector<std::uint8_t> bytes;
};

// A misbehaviour applied to the next `times` requests (of one command, when `command` is set, and to
// one address, when `address` is set).
// Faults that stand for a core that did not take the request (an error status, silence) leave its
// state unchanged; faults on the way back (wrong id, wrong address, bad checksum, slow) come after the
// request was carried out.
struct Fault {
    enum class Kind {
        ERROR_STATUS,    // answer with `status` instead of carrying the request out
        SILENCE,         // no answer at all
        WRONG_PACKET_ID, // the answer carries the next packet id instead of the request's
        WRONG_ADDRESS,   // the answer carries the request's address + 1
        BAD_CHECKSUM,    // the answer's checksum byte is off by one
        SLOW,            // the answer leaves after `delay`
    };

    Kind kind = Kind::ERROR_STATUS;
    unsigned times = 1;
    std::optional<core::connection::RUDEPacket::Command> command;
    Status status = Status::OK;
    core::DurationNs delay = 0;
    std::optional<std::uint32_t> address;

    static Fault busy(unsigned times = 1) { return {Kind::ERROR_STATUS, times, {}, Status::CAMERA_NOT_READY, 0, {}}; }
    static Fault errorStatus(Status status, unsigned times = 1) { return {Kind::ERROR_STATUS, times, {}, status, 0, {}}; }
    static Fault silence(unsigned times = 1) { return {Kind::SILENCE, times, {}, Status::OK, 0, {}}; }
    static Fault wrongPacketId(unsigned times = 1) { return {Kind::WRONG_PACKET_ID, times, {}, Status::OK, 0, {}}; }
    static Fault wrongAddress(unsigned times = 1) { return {Kind::WRONG_ADDRESS, times, {}, Status::OK, 0, {}}; }
    static Fault badChecksum(unsigned times = 1) { return {Kind::BAD_CHECKSUM, times, {}, Status::OK, 0, {}}; }
    static Fault slow(core::DurationNs delay, unsigned times = 1) { return {Kind::SLOW, times, {}, Status::OK, delay, {}}; }

    // The same fault, for requests with this command only.
    Fault only(core::connection::RUDEPacket::Command onlyCommand) const
    {
        Fault narrowed = *this;
        narrowed.command = onlyCommand;
        return narrowed;
    }
    // The same fault, for requests to this address only.
    Fault at(std::uint32_t onlyAddress) const
    {
        Fault narrowed = *this;
        narrowed.address = onlyAddress;
        return narrowed;
    }
};

class SimulatedCore;

// Sees the memory requests the core carries out, so a test can script what the firmware does: act on
// a word written to a register (a trigger) or change what a later read returns. Called with the core's
// lock held: it may use memory(), files() and bus(), not receive().
class CoreScript {
public:
    virtual ~CoreScript() = default;
    virtual void beforeRead(SimulatedCore& /*core*/, std::uint32_t /*address*/, std::uint32_t /*count*/) {}
    // Only after a write the core accepted.
    virtual void afterWrite(SimulatedCore& /*core*/, std::uint32_t /*address*/,
                            std::span<const std::uint8_t> /*data*/) {}
};

class SimulatedCore {
public:
    SimulatedCore() = default;
    SimulatedCore(const SimulatedCore&) = delete;
    SimulatedCore& operator=(const SimulatedCore&) = delete;

    // Bytes from the host, in any split. Returns the answers to the frames completed by them.
    std::vector<Reply> receive(std::span<const std::uint8_t> bytes);

    // Queued faults apply in order; each matching request uses up one of the first fault's times.
    void injectFault(const Fault& fault);
    void clearFaults();

    // Installs the script (null removes it). Set up before serving.
    void setScript(std::shared_ptr<CoreScript> script) { script_ = std::move(script); }

    // Every complete frame received, in order (malformed ones included).
    std::vector<core::connection::RUDEPacket> requests() const;
    // How many of them carry the command: the cost of an operation, counted in requests.
    std::size_t requestCount(core::connection::RUDEPacket::Command command) const;

    // The core's state, for set-up and checks. Not synchronised with receive(): set up before
    // serving, or from the thread that serves.
    SimMemory& memory() { return memory_; }
    SimFileSystem& files() { return files_; }
    SimRegisterBus& bus() { return bus_; }

    // The bit rate of the core's UART; empty (the default) understands the host at any rate. A line
    // server asks hears() before it passes bytes on: at another rate a UART receives only noise.
    void setLineRate(std::optional<std::uint32_t> bitRate);
    std::optional<std::uint32_t> lineRate() const;
    bool hears(std::uint32_t hostBitRate) const;
    // How the model reads its baud-rate register (the word at 0x400) as a bit rate. While the core has
    // a line rate, a write of the register moves it; the answer to that write still leaves at the old
    // rate, as the host expects.
    using BaudrateRegister = std::function<std::optional<std::uint32_t>(std::uint32_t word)>;
    void setBaudrateRegister(BaudrateRegister decode);
    // Called, in the order added, after each memory write the core carried out, so a simulated
    // firmware can answer a request written to one of its registers (from the thread that serves).
    using WriteObserver = std::function<void(SimMemory&, std::uint32_t address, std::span<const std::uint8_t>)>;
    void addWriteObserver(WriteObserver observer) { writeObservers_.push_back(std::move(observer)); }
    // Runs the check under the lock the core holds while it handles a request, so a test can look at
    // the core between exchanges while it is being served. The check must not call requests().
    template <typename Check>
    auto inspect(Check&& check)
    {
        std::scoped_lock lock(mutex_);
        return check(*this);
    }

    // Restarts the core goes through when the host writes the plan's word (see sim/sim_restart.h); a
    // plan replaces the one for the same register and word.
    void addRestart(Restart restart);
    unsigned restartCount() const;
    // The line server tells the rate the host's port is at (0: unknown); the rates it moved to are
    // kept in order, repeats of the same rate left out.
    void noteHostBitRate(std::uint32_t bitRate);
    // Whether a line server answers bytes the core cannot hear (another rate) with as many bytes of
    // noise instead of silence: tests on a fake clock need the host to fail at once. Off by default.
    void setGarblesAtWrongRate(bool garbles);
    bool garblesAtWrongRate() const;
    std::vector<std::uint32_t> hostBitRates() const;

private:
    std::optional<Reply> answer(const core::connection::RUDEPacket& request);
    Outcome carryOut(core::connection::RUDEPacket::Command command, std::uint32_t address,
                     std::span<const std::uint8_t> payload);
    std::optional<Fault> takeFault(core::connection::RUDEPacket::Command command, std::uint32_t address);

    Outcome readMemory(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome writeMemory(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome startFlashBurst(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome endFlashBurst(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome openFile(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome closeFile(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome readFile(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome writeFile(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome removeFile(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome makeDirectory(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome fileSystemStat(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome writeBus(std::uint32_t address, std::span<const std::uint8_t> payload);
    Outcome readBus(std::uint32_t address, std::span<const std::uint8_t> payload);

    using Handler = Outcome (SimulatedCore::*)(std::uint32_t, std::span<const std::uint8_t>);
    struct Route {
        core::connection::RUDEPacket::Command command;
        Handler handler;
    };
    static const Route routes[];

    mutable std::mutex mutex_;
    std::vector<std::uint8_t> pending_;
    std::deque<Fault> faults_;
    std::vector<core::connection::RUDEPacket> requests_;
    SimMemory memory_;
    SimFileSystem files_;
    SimRegisterBus bus_;
    std::optional<std::uint32_t> lineRate_;
    BaudrateRegister baudrateRegister_;
    std::vector<WriteObserver> writeObservers_;
    std::vector<Restart> restarts_;
    unsigned restartCount_ = 0;
    core::TimePointNs downUntil_ = 0;
    std::vector<std::uint32_t> hostBitRates_;
    bool garblesAtWrongRate_ = false;
    void receiveLocked(std::span<const std::uint8_t> bytes, std::vector<Reply>& replies,
                       std::function<void(SimulatedCore&)>& comeBack);
    // Applies a restart whose word the request wrote (called after the write was acknowledged) and
    // hands back the plan's set-up of the restarted core, to run once the lock is released.
    bool restartIfTriggered(const core::connection::RUDEPacket& request, std::function<void(SimulatedCore&)>& comeBack);
    std::shared_ptr<CoreScript> script_;
};

} // namespace sim
