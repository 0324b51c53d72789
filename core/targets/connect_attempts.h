#pragma once
// The two loops of connecting when the model behind a link is not known: trying the model targets
// one after the other on one link, and scanning serial ports at each common bit rate. They hold no
// state of their own; the target object supplies how a target is made active and how it connects.

#include <functional>
#include <string>
#include <vector>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/serial_port_info.h"
#include "core/types/baudrate.h"

namespace core {

// One model tried on a link: the target is made active, then asked to open and identify.
struct ConnectAttempt {
    int targetIndex = 0;
    std::function<VoidResult()> connect;
};

// Runs the attempts in order until one connects; that target stays active and its result is returned.
// When every attempt failed, the target active before is made active again and the result is
// "Connect failed." with the attempts' messages joined by line feeds as its detail. Each failed
// attempt's message (not its detail) is appended to `messages` when given; without a list the detail
// is empty.
VoidResult connectFirstTarget(const std::vector<ConnectAttempt>& attempts, const std::function<void(int)>& activate,
                              int previousIndex, std::vector<std::string>* messages);

// Connects the models on one port at one rate, collecting the attempts' messages into the list.
using ConnectPortTargets = std::function<VoidResult(const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                                                    ProgressController progress, std::vector<std::string>* messages)>;

// Tries every port at 3000000, 921600 and 115200 bit/s (rates outer, ports inner, in list order) until
// one connects, reporting each try on a cancellable sub-task "Connecting to UART port(s).". When no
// try connected, because every one failed or because a cancel seen before or after a try ended the
// scan: "Error, no ports available." for an empty list, "Connect failed." with one "baudrate {}: {}"
// line per rate tried for one port, "Error, unable to connect to any port." for several; the error is
// also the sub-task's text. A try that connects wins over a cancel that came during it.
VoidResult scanPortsForTargets(const std::vector<connection::SerialPortInfo>& ports, ProgressController progress,
                               const ConnectPortTargets& connect);

} // namespace core
