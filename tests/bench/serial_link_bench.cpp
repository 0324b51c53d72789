// The serial exchange against its floor. The simulated core answers on a pseudo-terminal; the work is
// a full-payload memory read through the RUDE client and the serial link (a 9-byte request, a 263-byte
// answer), the floor the same request bytes written and the same answer bytes read back through a
// plain blocking descriptor on the same port, to the same simulated core. The two alternate in one run,
// so the ratio shows what the client and the link add to the line and the device; their CPU time on
// the calling thread is reported per exchange as well.
//   ProtocolRead1MiB         - 1 MiB read in full-payload exchanges, as throughput;
//   ExchangeAgainstPingPong  - ratio_min, ratio_median: wall time of exchanges over ping-pongs;
//                              work_cpu_us, floor_cpu_us, cpu_ratio: client CPU per exchange.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "bench/floor_ratio.h"
#include "core/connection/data_link_uart.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_packet.h"
#include "logging/logging.h"
#include "support/sim_core_runner.h"

namespace {

using core::connection::DataLinkUart;
using core::connection::RUDEPacket;
using core::connection::SerialPortInfo;
using namespace std::chrono_literals;

constexpr std::size_t volume = 1024 * 1024;
// The simulated core's byte-wide RAM: 64 KiB, read over and over.
constexpr std::uint32_t ramAddress = 0x10000000;
constexpr std::uint32_t ramSize = 0x10000;
constexpr std::uint8_t fullPayload = RUDEPacket::MAX_PAYLOAD_SIZE;

std::shared_ptr<DataLinkUart> openLink(const std::string& path)
{
    // Logging at its default levels, so no line is built or written, as in production.
    static const bool quiet = (logging::initLogging(nullptr), true);
    (void)quiet;
    auto made = DataLinkUart::create(SerialPortInfo(path, path, "", 0, 0), core::Baudrate::B_3000000, {640, 480}, 60);
    return made.isOk() ? made.value() : nullptr;
}

double threadCpuMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The plainest client of the line: a blocking descriptor of its own on the port, one write of the
// request and reads until the answer's bytes are all there.
class PingPong {
public:
    explicit PingPong(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (fd_ < 0) {
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~PingPong() { ::close(fd_); }
    PingPong(const PingPong&) = delete;
    PingPong& operator=(const PingPong&) = delete;

    bool exchange(std::span<const std::uint8_t> request, std::span<std::uint8_t> answer) const
    {
        if (::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
            return false;
        }
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t got = ::read(fd_, answer.data() + done, answer.size() - done);
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
};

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

void exchangeAgainstPingPong(benchmark::State& state)
{
    // One exchange per round: the figures are per exchange, and rounds alternate as finely as they can.
    constexpr std::size_t rounds = 2000;
    testing_support::SimCoreThread sim;
    const auto link = openLink(sim.portPath());
    if (!link) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    core::connection::ProtocolInterfaceRUDE client(std::make_shared<core::connection::Status>());
    client.setDataLink(link);
    const PingPong plain(sim.portPath());
    const std::vector<std::uint8_t> request = RUDEPacket::createReadRequest(1, ramAddress, fullPayload).getPacketData();
    std::vector<std::uint8_t> answer(RUDEPacket::FRAME_OVERHEAD + fullPayload);
    std::vector<std::uint8_t> out(fullPayload);
    bool failed = false;
    double workCpu = 0;
    double floorCpu = 0;

    for (auto _ : state) {
        const bench_support::FloorRatio ratio = bench_support::measureAgainstFloor(
            rounds,
            [&] {
                const double start = threadCpuMicroseconds();
                failed |= !client.read(out, ramAddress, 1s).isOk();
                workCpu += threadCpuMicroseconds() - start;
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                const double start = threadCpuMicroseconds();
                failed |= !plain.exchange(request, answer);
                floorCpu += threadCpuMicroseconds() - start;
                benchmark::DoNotOptimize(answer.data());
            });
        bench_support::reportFloorRatio(state, ratio);
    }
    if (failed) {
        state.SkipWithError("an exchange failed");
        return;
    }
    const auto exchanges = static_cast<double>(rounds);
    state.counters["work_cpu_us"] = workCpu / exchanges;
    state.counters["floor_cpu_us"] = floorCpu / exchanges;
    state.counters["cpu_ratio"] = workCpu / std::max(floorCpu, 1e-3);
}

} // namespace

BENCHMARK(protocolRead)->Name("SerialLink/ProtocolRead1MiB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(exchangeAgainstPingPong)
    ->Name("SerialLink/ExchangeAgainstPingPong")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
