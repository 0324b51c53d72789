/*
 * Runs the serving loop that joins a pseudo-terminal to a simulated core. Each turn moves the
 * answers whose due time has passed into one outgoing buffer. It then waits in ppoll on the
 * master, a wake pipe and an optional watched descriptor, with a timeout that reaches only to the
 * next due answer. Bytes read from the master go to the core only when the host's bit rate is one
 * the core hears, and each reply is queued no earlier than the one before it. Partial writes
 * resume from the sent index until the buffer is empty.
 */
#include "sim/pty_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// One answer waiting for its due time; the deque stays ordered by due time because due times never
// decrease.
struct Scheduled {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
};

bool endOfInput(int fd)
{
    // Reads and discards whatever is waiting, since watchFd is watched only for its end; data or
    // an interrupted read counts as not ended.
    char scratch[256];
    const ssize_t got = ::read(fd, scratch, sizeof scratch);
    return got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
}

// The bit rate the host's port is set to: the two sides of a pseudo-terminal share one setting.
// Zero when it cannot be read or is none of the rates a core runs at.
std::uint32_t hostBitRate(int master)
{
    termios settings{};
    if (::tcgetattr(master, &settings) != 0) {
        return 0;
    }
    // Any speed code missing from this table gives a rate of 0.
    static const std::pair<speed_t, std::uint32_t> rates[] = {
        {B9600, 9600},     {B19200, 19200},   {B38400, 38400},     {B57600, 57600},     {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600}, {B2000000, 2000000}, {B3000000, 3000000},
    };
    const speed_t speed = ::cfgetospeed(&settings);
    for (const auto& [code, rate] : rates) {
        if (code == speed) {
            return rate;
        }
    }
    return 0;
}

} // namespace

PtyServer::PtyServer(SimulatedCore& core) : core_(core)
{
    int wake[2];
    // Non-blocking, so stop() never blocks, even in a signal handler with the pipe full; a full
    // pipe already holds a byte that wakes serve.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
}

PtyServer::~PtyServer()
{
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void PtyServer::stop() noexcept
{
    const char byte = 1;
    // The byte is never read back, so after stop() every later serve() returns at once.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite_, &byte, 1);
}

void PtyServer::serve(int watchFd)
{
    const int master = pty_.master();
    std::deque<Scheduled> scheduled;
    Clock::time_point lastDue{};
    std::vector<std::uint8_t> outgoing;
    std::size_t sent = 0;
    std::vector<std::uint8_t> incoming(64 * 1024);

    for (;;) {
        const Clock::time_point now = Clock::now();
        // Everything due by now joins the outgoing buffer in queue order.
        while (!scheduled.empty() && scheduled.front().due <= now) {
            outgoing.insert(outgoing.end(), scheduled.front().bytes.begin(), scheduled.front().bytes.end());
            scheduled.pop_front();
        }
        timespec wait{};
        timespec* waitLimit = nullptr;
        // With nothing scheduled, the wait has no limit and only descriptor events wake the loop;
        // 1.5 s left splits into 1 s and 500000000 ns.
        if (!scheduled.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(scheduled.front().due - now);
            wait.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
            wait.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
            waitLimit = &wait;
        }
        // POLLOUT is asked for only while bytes remain; otherwise ppoll would return on every turn
        // in which the master is writable.
        const bool sending = sent < outgoing.size();
        pollfd fds[3] = {
            {master, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0},
            {wakeRead_, POLLIN, 0},
            {watchFd, POLLIN, 0},
        };
        const nfds_t count = watchFd >= 0 ? 3 : 2;
        if (::ppoll(fds, count, waitLimit, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "ppoll");
        }
        // The stop request is checked before anything else, so it wins over pending input and
        // unsent answers.
        if (fds[1].revents != 0) {
            return;
        }
        if (count == 3 && fds[2].revents != 0 && endOfInput(watchFd)) {
            return;
        }
        // An error on the master, or a master descriptor that is no longer valid, ends serving
        // instead of looping on it.
        if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(master, incoming.data(), incoming.size());
            // Bytes sent at a rate the core's UART does not run at never reach it.
            if (got > 0 && core_.hears(hostBitRate(master))) {
                const Clock::time_point arrived = Clock::now();
                for (Reply& reply : core_.receive(std::span(incoming.data(), static_cast<std::size_t>(got)))) {
                    // A core answers one request after the other: a slow answer holds up the next.
                    lastDue = std::max(arrived + std::chrono::nanoseconds(reply.delay), lastDue);
                    scheduled.push_back({lastDue, std::move(reply.bytes)});
                }
            }
        }
        if ((fds[0].revents & POLLOUT) != 0 && sending) {
            const ssize_t written = ::write(master, outgoing.data() + sent, outgoing.size() - sent);
            if (written > 0) {
                sent += static_cast<std::size_t>(written);
                // The buffer is cleared only when all of it has been written, so answers appended
                // in the meantime keep the sent index valid.
                if (sent == outgoing.size()) {
                    outgoing.clear();
                    sent = 0;
                }
            }
        }
    }
}

} // namespace sim
