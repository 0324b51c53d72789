// Throughput of the image files: a 100-frame 640 x 480 Duv file written and read through the container,
// and a 640 x 480 TIFF saved and loaded, each beside a plain sequential write and read of the same
// number of bytes, so the figures read as a share of what the file system gives.
//   DuvReadAgainstPlainRead - the whole file opened and every frame read through the reader (all at
//                             once, one at a time as a loader walks them, or one at a time into one
//                             buffer that every frame reuses), alternating in one run
//                             with one plain read of the same file into a fresh buffer of its size;
//                             ratio_min: fastest over fastest; ratio_median: the typical round.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/floor_ratio.h"
#include "qvnlib/duv_reader.h"
#include "qvnlib/duv_writer.h"
#include "qvnlib/image_files.h"
#include "qvnlib/pixel_bytes.h"

namespace {

constexpr std::uint32_t WIDTH = 640;
constexpr std::uint32_t HEIGHT = 480;
constexpr int DUV_FRAMES = 100;
constexpr std::int64_t FRAME_BYTES = std::int64_t{WIDTH} * HEIGHT * 2;

const std::filesystem::path& benchDirectory()
{
    static const struct Directory {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zirude-bench-" + std::to_string(::getpid()));
        Directory() { std::filesystem::create_directories(path); }
        ~Directory()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } directory;
    return directory.path;
}

std::string benchFile(const char* name)
{
    return (benchDirectory() / name).string();
}

qvnlib::CoreImage testImage()
{
    qvnlib::CoreImage image;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.data.resize(std::size_t{WIDTH} * HEIGHT);
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        image.data[i] = static_cast<std::uint16_t>(i * 7);
    }
    image.valid = true;
    return image;
}

// Frames are built the way the image save builds its one frame: pixels turned into bytes, then copied
// into the frame buffer.
void writeDuvFile(const std::string& path, const qvnlib::CoreImage& image)
{
    auto writer = qvnlib::createFileWriter(path);
    writer->createHeaderBuilder();
    writer->headerBuilder()->addCamera("VAZ-640", WIDTH, HEIGHT, {1, 2, 3}, "SN", "ART");
    writer->finishHeader();
    for (int frame = 0; frame < DUV_FRAMES; ++frame) {
        writer->createFrameBuilder();
        writer->frameBuilder()->addFormat(WIDTH, HEIGHT, 2, 1, 1);
        const auto bytes = qvnlib::pixelsToBytes(image.data);
        writer->frameBuilder()->addData(bytes.data(), bytes.size());
        writer->finishFrame();
    }
    writer->close();
}

void BM_DuvWrite100Frames(benchmark::State& state)
{
    const auto image = testImage();
    const auto path = benchFile("write.duv");
    for (auto _ : state) {
        writeDuvFile(path, image);
    }
    state.SetBytesProcessed(state.iterations() * FRAME_BYTES * DUV_FRAMES);
}
BENCHMARK(BM_DuvWrite100Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuvRead100Frames(benchmark::State& state)
{
    const auto path = benchFile("read.duv");
    writeDuvFile(path, testImage());
    std::vector<std::uint16_t> pixels(std::size_t{WIDTH} * HEIGHT);
    for (auto _ : state) {
        const auto reader = qvnlib::createFileReader(path);
        for (const auto& frame : reader->readAllFrames()) {
            const auto* data = frame->asFrame()->data();
            qvnlib::bytesToPixels(data->data(), data->size() / 2, pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * FRAME_BYTES * DUV_FRAMES);
}
BENCHMARK(BM_DuvRead100Frames)->Unit(benchmark::kMillisecond)->UseRealTime();

enum class DuvReading { ALL_AT_ONCE, FRAME_BY_FRAME, INTO_ONE_BUFFER };

template <DuvReading reading>
void DuvReadAgainstPlainRead(benchmark::State& state)
{
    const auto path = benchFile("read-floor.duv");
    writeDuvFile(path, testImage());
    const auto fileSize = static_cast<std::size_t>(std::filesystem::file_size(path));
    std::size_t framesRead = 0;
    for (auto _ : state) {
        const bench_support::FloorRatio ratio = bench_support::measureAgainstFloor(
            40,
            [&] {
                const auto reader = qvnlib::createFileReader(path);
                if constexpr (reading == DuvReading::ALL_AT_ONCE) {
                    const auto frames = reader->readAllFrames();
                    framesRead = frames.size();
                    benchmark::DoNotOptimize(frames.data());
                } else if constexpr (reading == DuvReading::FRAME_BY_FRAME) {
                    framesRead = 0;
                    for (std::uint32_t i = 0; i < reader->frameCount(); ++i) {
                        const auto frame = reader->readFrame(i);
                        framesRead += frame ? 1 : 0;
                        benchmark::DoNotOptimize(frame.get());
                    }
                } else {
                    framesRead = 0;
                    qvnlib::Buffer frame;
                    for (std::uint32_t i = 0; i < reader->frameCount(); ++i) {
                        framesRead += reader->readFrame(i, frame) ? 1 : 0;
                        benchmark::DoNotOptimize(frame.data());
                    }
                }
            },
            [&] {
                // A fresh buffer, left uninitialised: the read writes every byte of it.
                const std::unique_ptr<char[]> bytes(new char[fileSize]);
                std::ifstream file(path, std::ios::binary);
                file.read(bytes.get(), static_cast<std::streamsize>(fileSize));
                benchmark::DoNotOptimize(bytes.get());
            });
        bench_support::reportFloorRatio(state, ratio);
    }
    if (framesRead != DUV_FRAMES) {
        state.SkipWithError("not every frame was read");
    }
}
BENCHMARK(DuvReadAgainstPlainRead<DuvReading::ALL_AT_ONCE>)
    ->Name("DuvReadAgainstPlainRead/AllFrames")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(DuvReadAgainstPlainRead<DuvReading::FRAME_BY_FRAME>)
    ->Name("DuvReadAgainstPlainRead/FrameByFrame")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(DuvReadAgainstPlainRead<DuvReading::INTO_ONE_BUFFER>)
    ->Name("DuvReadAgainstPlainRead/IntoOneBuffer")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_TiffSave(benchmark::State& state)
{
    const auto image = testImage();
    const auto path = benchFile("save.tiff");
    for (auto _ : state) {
        qvnlib::saveImage(path, image);
    }
    state.SetBytesProcessed(state.iterations() * FRAME_BYTES);
}
BENCHMARK(BM_TiffSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffLoad(benchmark::State& state)
{
    const auto path = benchFile("load.tiff");
    qvnlib::saveImage(path, testImage());
    for (auto _ : state) {
        qvnlib::CoreImage image;
        qvnlib::loadImage(path, image);
        benchmark::DoNotOptimize(image.data.data());
    }
    state.SetBytesProcessed(state.iterations() * FRAME_BYTES);
}
BENCHMARK(BM_TiffLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same byte counts written and read in one piece through a plain stream.
void BM_PlainWrite(benchmark::State& state)
{
    const std::vector<char> bytes(static_cast<std::size_t>(state.range(0)), 'x');
    const auto path = benchFile("plain.bin");
    for (auto _ : state) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainWrite)->Arg(FRAME_BYTES * DUV_FRAMES)->Arg(FRAME_BYTES)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state)
{
    const auto path = benchFile("plain-read.bin");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::vector<char> bytes(static_cast<std::size_t>(state.range(0)), 'x');
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<char> bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainRead)->Arg(FRAME_BYTES * DUV_FRAMES)->Arg(FRAME_BYTES)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
