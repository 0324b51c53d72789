/*
 * Opens and drives a pseudo-terminal pair for the simulator. The constructor opens the master,
 * grants and unlocks it, and opens the slave by its path. It then puts the line in raw mode and
 * makes the master non-blocking. writeAll and readUpTo loop over non-blocking calls, sleeping in
 * waitFor until the descriptor is ready or their single deadline passes, and return however much
 * got through.
 */
#include "sim/pseudo_terminal.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void fail(const char* what)
{
    // errno is read here, so a caller must call this before any other call can change errno.
    throw std::system_error(errno, std::generic_category(), what);
}

// Waits until `fd` is ready for `events` or the deadline passes; false at the deadline.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0) {
            return true;
        }
        // A timeout or an interrupted poll goes round again and rechecks the deadline; any other
        // error gives up as if the deadline had passed.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        fail("posix_openpt");
    }
    char name[128];
    // The slave cannot be opened until grantpt and unlockpt have succeeded.
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        // errno is saved first because close may change it.
        const int error = errno;
        ::close(master_);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal set-up");
    }
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0) {
        const int error = errno;
        ::close(master_);
        if (slave_ >= 0) {
            ::close(slave_);
        }
        throw std::system_error(error, std::generic_category(), "pseudo-terminal slave");
    }
    // Raw from the start, so nothing is echoed or translated before a port user sets the line up.
    ::cfmakeraw(&settings);
    ::tcsetattr(slave_, TCSANOW, &settings);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    // closeMaster skips a master that is already closed, so destroying after closeMaster does not
    // close it twice.
    closeMaster();
    ::close(slave_);
}

void PseudoTerminal::closeMaster()
{
    if (master_ >= 0) {
        ::close(master_);
        // -1 makes master() report the closed state and makes later calls do nothing.
        master_ = -1;
    }
}

std::size_t PseudoTerminal::writeAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // After a short write the loop resumes from done until every byte is out or the deadline
        // passes.
        const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else if (!waitFor(master_, POLLOUT, deadline)) {
            break;
        }
    }
    return done;
}

std::vector<std::uint8_t> PseudoTerminal::readUpTo(std::size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < count) {
        // A read of zero bytes falls through to the wait, the same as no data yet.
        const ssize_t got = ::read(master_, bytes.data() + done, count - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else if (!waitFor(master_, POLLIN, deadline)) {
            break;
        }
    }
    // The vector shrinks to what arrived, so a result shorter than count means the limit passed or
    // the read failed.
    bytes.resize(done);
    return bytes;
}

} // namespace sim
