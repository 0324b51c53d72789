#pragma once
// Ways for tests to run the simulated core behind a real pseudo-terminal: as a separate process (the
// simulator program, as Python tests will run it) or on a thread of the test (for C++ tests that set
// the core up or inspect it). Either way the test opens portPath() through the real serial stack.

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/types.h>

#include "sim/pty_server.h"
#include "sim/simulated_core.h"

namespace testing_support {

class SimCoreProcess {
public:
    // Starts the simulator program and waits until it names its port; throws std::runtime_error when
    // it cannot be started or names none within a few seconds.
    SimCoreProcess();
    // Closes the program's standard input (its signal to end) and waits for it.
    ~SimCoreProcess();
    SimCoreProcess(const SimCoreProcess&) = delete;
    SimCoreProcess& operator=(const SimCoreProcess&) = delete;

    const std::string& portPath() const { return portPath_; }
    // Ends the program by closing its standard input, or by SIGTERM; waits for it and returns its
    // exit status as waitpid reports it. The port disappears with it.
    int stop(bool bySignal = false);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::string portPath_;
};

class SimCoreThread {
public:
    // Sets the core up (before any request can reach it) and serves it on a thread of its own.
    explicit SimCoreThread(const std::function<void(sim::SimulatedCore&)>& setUp = {});
    ~SimCoreThread();
    SimCoreThread(const SimCoreThread&) = delete;
    SimCoreThread& operator=(const SimCoreThread&) = delete;

    const std::string& portPath() const { return portPath_; }
    // For checks once the host's exchanges have finished (the serving thread is then idle).
    sim::SimulatedCore& core() { return core_; }
    // Stops serving and closes the port's master side: the port disappears, as a pulled adapter.
    void stop();

private:
    sim::SimulatedCore core_;
    std::unique_ptr<sim::PtyServer> server_;
    std::string portPath_;
    std::thread thread_;
};

} // namespace testing_support
