// The simulated core as a program: makes a pseudo-terminal, prints the path of its port on one line
// of standard output and serves the core on it until standard input closes or SIGTERM arrives.
// End-to-end tests (also Python ones) start it and open the printed path as a serial port. An optional
// argument makes it a model: "dod640" (main firmware), "dod640-loader", "red640a2" or "zoz1280".

#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>

#include <unistd.h>

#include "sim/model_by_name.h"
#include "sim/pty_server.h"
#include "sim/simulated_core.h"

namespace {

std::atomic<sim::PtyServer*> activeServer{nullptr};

extern "C" void onTerminate(int)
{
    if (sim::PtyServer* server = activeServer.load()) {
        server->stop();
    }
}

} // namespace

int main(int argc, char** argv)
{
    try {
        sim::SimulatedCore core;
        if (argc > 1) {
            sim::becomeModel(core, argv[1]);
        }
        sim::PtyServer server(core);
        activeServer = &server;
        struct sigaction action {};
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);

        std::cout << server.portPath() << std::endl;
        server.serve(STDIN_FILENO);

        // Restore the default before the server goes, so a late signal cannot reach a dead object.
        std::signal(SIGTERM, SIG_DFL);
        activeServer = nullptr;
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "zirude_sim_core: " << error.what() << std::endl;
        return 1;
    }
}
