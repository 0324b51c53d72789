#pragma once
// A pseudo-terminal pair whose master side this process holds; the slave's path serves as a serial
// port. The slave is held open too, so the master never sees a hang-up while no port user is
// attached, and closing the master makes the port disappear as a pulled USB adapter would. Both
// descriptors are close-on-exec, so a child process never keeps the port alive.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

class PseudoTerminal {
public:
    // Opens the pair in raw mode; throws std::system_error when the system has no pseudo-terminal.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Non-blocking; -1 once closed.
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    // The port disappears: users of the slave read end of file and fail to write.
    void closeMaster();

    // Test helpers on the master side, each bounded by a real-time limit (they stand in for the
    // device's side of the line, not for a protocol wait). writeAll returns the bytes written;
    // readUpTo returns what arrived until `count` bytes were there or the limit passed.
    std::size_t writeAll(std::span<const std::uint8_t> bytes,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    std::vector<std::uint8_t> readUpTo(std::size_t count,
                                       std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace sim
