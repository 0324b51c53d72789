#pragma once
// Serves a simulated core on a pseudo-terminal: the host's link opens portPath() as a serial port,
// requests are fed to the core as they arrive and its answers are written back once their delay has
// passed on the real clock, one after the other as a core on a serial line sends them. Used by the
// simulator program (tests/sim/main.cpp) and in a thread by C++ tests.

#include <string>

#include "sim/pseudo_terminal.h"
#include "sim/simulated_core.h"

namespace sim {

class PtyServer {
public:
    // The core must outlive the server. Throws std::system_error when no pseudo-terminal can be made.
    explicit PtyServer(SimulatedCore& core);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    const std::string& portPath() const { return pty_.slavePath(); }

    // Serves on the calling thread until stop() is called or `watchFd` (when not -1) reaches end of
    // file or hangs up.
    void serve(int watchFd = -1);
    // Ends serve(), also one that has not started yet. Only writes to a pipe, so it may be called from
    // another thread or a signal handler.
    void stop() noexcept;

private:
    SimulatedCore& core_;
    PseudoTerminal pty_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

} // namespace sim
