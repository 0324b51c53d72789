#pragma once
// One open device file. While the file is open its state holds the device interface's connection
// lock exclusively, so no memory, bus or other file access can come between the requests of a
// transfer; the device keeps one open file and its requests name no file. Copies of a handle share the
// state; releasing the last copy of an open file closes it on the device and frees the lock.
//
// A handle belongs to the thread that opened it: the lock must be released on that thread, and that
// thread must close the file before it starts any other access to the same device interface. A handle
// must not outlive the device interface whose lock it holds.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "core/connection/protocol_interface_rude.h"
#include "core/base/result.h"

namespace core::connection {

class RudeFileHandle {
public:
    // Every file request allows the device this long.
    static constexpr std::chrono::nanoseconds FILE_TIMEOUT{5'000'000'000};

    struct State {
        // `protocol` is the client the file was opened through (never empty); `lock` is held.
        State(std::shared_ptr<ProtocolInterfaceRUDE> protocol, std::unique_lock<std::shared_mutex> lock,
              std::uint32_t size);
        // An open file is closed on the device (the answer is not awaited beyond the time-out, its
        // result dropped) and the lock released.
        ~State();
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        // The device closed the file itself: forget it and free the lock, without a request.
        void unlock();

        std::shared_ptr<ProtocolInterfaceRUDE> protocol;
        std::unique_lock<std::shared_mutex> lock;
        // The open response's value (a file's length when opened for reading); present exactly while
        // the file is open.
        std::optional<std::uint32_t> size;
    };

    RudeFileHandle() = default;
    explicit RudeFileHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Closes the file on the device and frees the lock. Without an open file nothing is sent. After a
    // failed close the file stays open and the lock held, so the close can be tried again.
    VoidResult close();

    bool isOpen() const { return state_ && state_->size.has_value(); }
    const std::shared_ptr<State>& getState() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

} // namespace core::connection
