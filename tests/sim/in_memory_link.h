#pragma once
// A data link held in memory, for tests: what the host writes goes to a peer (usually a simulated
// core) at once, and the peer's answers arrive after their delays on the injectable clock. Reads wait
// on that clock, so a one-second time-out costs no real time under core::ManualTimeSource. Tests can
// also script the line directly: deliver bytes, make the next read or write fail, limit the packet
// size, or make writes take time.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/connection/data_link_interface.h"
#include "core/base/time_source.h"
#include "sim/simulated_core.h"

namespace sim {

class InMemoryLink : public core::connection::IDataLinkInterface {
public:
    // Receives each written buffer and returns what comes back.
    using Peer = std::function<std::vector<Reply>(std::span<const std::uint8_t>)>;

    explicit InMemoryLink(Peer peer = {});
    // A link whose peer is the simulated core; the core must outlive the link.
    static std::shared_ptr<InMemoryLink> to(SimulatedCore& core);

    bool isOpen() override;
    void disconnect() override;
    std::uint64_t maxPacketSize() override;
    // Fails with device code 1 when the span is not filled by the deadline; the bytes that did arrive
    // are consumed, as on a serial line.
    core::VoidResult read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout) override;
    core::VoidResult write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout) override;
    // Discards the bytes that have arrived by now; later ones still come.
    void dropPendingData() override;
    bool hasConnectionError() override;

    // Bytes that arrive `delay` after now.
    void deliver(std::vector<std::uint8_t> bytes, core::DurationNs delay = 0);
    void setPeer(Peer peer);
    void setMaxPacketSize(std::uint64_t size);
    // Each write takes this long on the clock before the peer sees it.
    void setWriteDuration(core::DurationNs duration);
    void failNextRead(core::VoidResult error);
    void failNextWrite(core::VoidResult error);

    std::vector<std::vector<std::uint8_t>> writes() const;
    // Drops the record of writes, so a link that serves a whole run of sessions does not grow with it.
    void forgetWrites();
    unsigned dropCount() const;
    std::size_t pendingBytes() const;

private:
    struct Arrival {
        core::TimePointNs at;
        std::vector<std::uint8_t> bytes;
    };

    void enqueue(core::TimePointNs at, std::vector<std::uint8_t> bytes);

    mutable std::mutex mutex_;
    Peer peer_;
    std::deque<Arrival> incoming_; // ordered by arrival time
    std::vector<std::vector<std::uint8_t>> writes_;
    std::optional<core::VoidResult> readFailure_;
    std::optional<core::VoidResult> writeFailure_;
    std::uint64_t maxPacketSize_ = UINT64_MAX;
    core::DurationNs writeDuration_ = 0;
    unsigned dropCount_ = 0;
    bool open_ = true;
};

} // namespace sim
