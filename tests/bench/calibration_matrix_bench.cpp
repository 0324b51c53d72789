// One calibration matrix (614,400 bytes) written and read back through the whole stack: the Dod640
// property set, its adapter and tasks, the word conversion, the flash device interface and the RUDE
// client, against the simulated core on the in-memory link. The in-memory link costs no line time,
// so what is measured is the host's work (plus the simulated core's); it is set beside the time the
// same requests take on a serial line at 3 Mbit/s (10 bits per byte on the wire).
//   MatrixWriteRead - requests_per_s, bytes_per_s (matrix bytes moved per second),
//                     us_per_request (wall time per request) and line_us_per_request (the line's
//                     time for the bytes of an average request and its answer), and their ratio.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "core/models/common640/calibration_tables_640.h"
#include "core/types/property_ids.h"
#include "logging/logging.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/exposed_dod640.h"

namespace {

constexpr std::uint32_t MATRIX_ADDRESS = 0xD1000000;
constexpr double LINE_BITS_PER_SECOND = 3'000'000.0;
constexpr double BITS_PER_BYTE_ON_WIRE = 10.0;
// The bytes of an answer frame around its data (a full-payload read answer is 263 bytes for 252).
constexpr double ANSWER_FRAME_BYTES = 11.0;

std::shared_ptr<testing_support::ExposedDod640> dod640WithGainMatrix()
{
    const auto properties = testing_support::ExposedDod640::create();
    const auto pair = core::makeNucMatrixAdapter640<std::uint16_t>(
        properties->builderContext(), core::PropertyIds::presetGainMatrix(0), MATRIX_ADDRESS, "gain matrix",
        core::gainMatrixValueFromRaw, core::gainMatrixValueToRaw, {});
    properties->registerPair(pair.value());
    return properties;
}

void MatrixWriteRead(benchmark::State& state)
{
    // Logging at its default levels, so no line is built or written, as in production.
    static const bool quiet = (logging::initLogging(nullptr), true);
    (void)quiet;
    sim::SimulatedCore core;
    sim::becomeDod640(core, sim::Firmware640::ADMIN);
    auto link = std::make_shared<sim::InMemoryLink>([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
    const auto properties = dod640WithGainMatrix();
    if (!properties->setDeviceInterface(properties->createConnectionStateTransaction(), link, {}).isOk()) {
        throw std::runtime_error("attach failed");
    }
    const core::PropertyId id = core::PropertyIds::presetGainMatrix(0);
    core::NucMatrix matrix;
    for (std::size_t i = 0; i < core::MATRIX_ELEMENTS_640; ++i) {
        matrix.values.push_back(static_cast<float>(i % 65536) / 16384.0f);
    }

    const std::size_t requestsBefore = core.requests().size();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const auto transaction = properties->createTransaction();
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<core::NucMatrix>*>(transaction.getAdapter(id));
        if (!adapter->setValue(matrix, transaction.getValuesTransaction()).isOk()) {
            throw std::runtime_error("write failed");
        }
        transaction.forceReadProperty(id);
        const auto back = transaction.getValue<core::NucMatrix>(id);
        if (!back || !back->isOk() || !(back->value() == matrix)) {
            throw std::runtime_error("read back differs");
        }
        ++rounds;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto requests = core.requests();
    const std::size_t count = requests.size() - requestsBefore;
    // The requests' frames as sent, plus the answers: every answer has its frame and a read's answer
    // also carries the matrix bytes.
    double lineBytes = static_cast<double>(core::MATRIX_BYTES_640) * static_cast<double>(rounds) +
                       ANSWER_FRAME_BYTES * static_cast<double>(count);
    for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
        lineBytes += static_cast<double>(requests[i].getPacketData().size());
    }
    const double wirePerRequest = lineBytes / static_cast<double>(count);
    state.counters["requests_per_s"] = static_cast<double>(count) / seconds;
    state.counters["bytes_per_s"] = 2.0 * core::MATRIX_BYTES_640 * static_cast<double>(rounds) / seconds;
    state.counters["us_per_request"] = seconds * 1e6 / static_cast<double>(count);
    state.counters["line_us_per_request"] = wirePerRequest * BITS_PER_BYTE_ON_WIRE / LINE_BITS_PER_SECOND * 1e6;
    state.counters["host_over_line"] = state.counters["us_per_request"] / state.counters["line_us_per_request"];
}

BENCHMARK(MatrixWriteRead)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
