// 1 MiB read from the simulated core over a pseudo-terminal through the RUDE client, and the same
// volume as raw bytes through a pseudo-terminal and the same serial link: the ratio of the two
// throughputs is what the protocol's exchanges (one request and one 255-byte answer at a time) cost.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/connection/data_link_uart.h"
#include "core/connection/protocol_interface_rude.h"
#include "logging/logging.h"
#include "sim/pseudo_terminal.h"
#include "support/sim_core_runner.h"

namespace {

using core::connection::DataLinkUart;
using core::connection::SerialPortInfo;
using namespace std::chrono_literals;

constexpr std::size_t volume = 1024 * 1024;
// The simulated core's byte-wide RAM: 64 KiB, read over and over.
constexpr std::uint32_t ramAddress = 0x10000000;
constexpr std::uint32_t ramSize = 0x10000;

std::shared_ptr<DataLinkUart> openLink(const std::string& path)
{
    // Logging at its default levels, so no line is built or written, as in production.
    static const bool quiet = (logging::initLogging(nullptr), true);
    (void)quiet;
    auto made = DataLinkUart::create(SerialPortInfo(path, path, "", 0, 0), core::Baudrate::B_3000000, {640, 480}, 60);
    return made.isOk() ? made.value() : nullptr;
}

void protocolRead(benchmark::State& state)
{
    testing_support::SimCoreThread sim;
    const auto link = openLink(sim.portPath());
    if (!link) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    core::connection::ProtocolInterfaceRUDE client(std::make_shared<core::connection::Status>());
    client.setDataLink(link);
    const std::size_t payload = client.maxPayloadSize();
    std::vector<std::uint8_t> chunk(payload);

    for (auto _ : state) {
        std::uint32_t offset = 0;
        for (std::size_t done = 0; done < volume;) {
            const std::size_t count = std::min({payload, volume - done, std::size_t{ramSize - offset}});
            if (!client.read(std::span(chunk).first(count), ramAddress + offset, 1s).isOk()) {
                state.SkipWithError("read failed");
                return;
            }
            done += count;
            offset = (offset + static_cast<std::uint32_t>(count)) % ramSize;
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume));
}

void rawRead(benchmark::State& state)
{
    sim::PseudoTerminal pty;
    const auto link = openLink(pty.slavePath());
    if (!link) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    const std::vector<std::uint8_t> sent(volume, 0x5A);
    std::vector<std::uint8_t> received(volume);

    for (auto _ : state) {
        std::thread device([&] { pty.writeAll(sent, 10000ms); });
        const bool ok = link->read(received, 10s).isOk();
        device.join();
        if (!ok) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * volume));
}

} // namespace

BENCHMARK(protocolRead)->Name("SerialLink/ProtocolRead1MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rawRead)->Name("SerialLink/RawRead1MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
