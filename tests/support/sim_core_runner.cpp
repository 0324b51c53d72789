/*
 * Runs the simulated core in two ways. SimCoreProcess spawns the simulator program with pipes on
 * its stdin and stdout, takes the port path from its first output line, and ends it by closing
 * stdin or by SIGTERM. SimCoreThread builds a PtyServer over the core it owns and runs the
 * optional set-up before serving starts. It then serves on a thread until stop() halts the server
 * and joins that thread.
 */
#include "support/sim_core_runner.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/test_paths.h"
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

// The whole first line must arrive within this time; a slower start counts as a failure.
constexpr std::chrono::seconds startLimit{5};

// The first line the program writes, without its line end; empty when none comes in time.
std::string readFirstLine(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    std::string line;
    // Reads one byte at a time so nothing past the line end is consumed; each poll waits only for
    // the time left, so the whole line shares the five seconds.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got <= 0) {
            return {};
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

} // namespace

SimCoreProcess::SimCoreProcess()
{
    int input[2];
    int output[2];
    // O_CLOEXEC keeps every pipe end out of the child except the two dup2 copies, which do not
    // inherit the flag; otherwise the child would hold its own stdin's write end and never see end
    // of input.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("simulator: no pipe");
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("simulator: no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    char program[] = ZIRUDE_SIM_CORE_EXECUTABLE;
    char* argv[] = {program, nullptr};
    const int spawned = ::posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // The parent keeps only the write end of the child's stdin; stop() closes it to tell the child
    // to end.
    input_ = input[1];
    if (spawned != 0) {
        pid_ = -1;
        ::close(output[0]);
        ::close(input_);
        throw std::runtime_error(std::string("simulator: cannot start ") + ZIRUDE_SIM_CORE_EXECUTABLE);
    }
    portPath_ = readFirstLine(output[0]);
    ::close(output[0]);
    if (portPath_.empty()) {
        // The child is already running here, so it is killed and reaped before the throw.
        stop(true);
        throw std::runtime_error("simulator: no port named");
    }
}

SimCoreProcess::~SimCoreProcess()
{
    stop();
}

int SimCoreProcess::stop(bool bySignal)
{
    if (pid_ < 0) {
        return 0;
    }
    if (bySignal) {
        ::kill(pid_, SIGTERM);
    } else {
        ::close(input_);
    }
    int status = 0;
    // Retries only when a signal interrupts waitpid; any other failure leaves status at 0.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (bySignal) {
        ::close(input_);
    }
    input_ = -1;
    pid_ = -1;
    return status;
}

SimCoreThread::SimCoreThread(const std::function<void(sim::SimulatedCore&)>& setUp)
    : server_(std::make_unique<sim::PtyServer>(core_)), portPath_(server_->portPath())
{
    if (setUp) {
        setUp(core_);
    }
    // The thread gets a raw pointer to the server; stop() resets the server only after joining the
    // thread, so the server outlives it.
    thread_ = std::thread([server = server_.get()] { server->serve(); });
}

SimCoreThread::~SimCoreThread()
{
    stop();
}

void SimCoreThread::stop()
{
    if (!server_) {
        return;
    }
    server_->stop();
    thread_.join();
    server_.reset();
}

} // namespace testing_support
