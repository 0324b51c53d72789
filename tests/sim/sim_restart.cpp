/*
 * Turns a termios speed constant into its rate in bit/s, returning 0 for any speed not listed.
 */
#include "sim/sim_restart.h"

namespace sim {

std::uint32_t bitRateOfTermiosSpeed(speed_t speed)
{
    switch (speed) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    case B460800:
        return 460800;
    case B921600:
        return 921600;
    case B3000000:
        return 3000000;
    default:
        return 0;
    }
}

} // namespace sim
