#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/shared_pool.h"
#include "qvnlib/image_colorization.h"
#include "qvnlib/image_data_values.h"
#include "support/busy_workers.h"
#include "support/child_process.h"

namespace {

using qvnlib::ImageColorization;
using core::ImageData;
using ColoredPixels = ImageColorization::Pixels;
using Bytes = std::vector<std::uint8_t>;

constexpr int ALPHA = 0xA5;

std::uint32_t packArgb(int r, int g, int b, int a)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

std::uint32_t argb(int r, int g, int b)
{
    return packArgb(r, g, b, ALPHA);
}

// Entry i is (i, 255 - i, 3i mod 256): every index gives a different, recognisable colour.
qvnlib::Palette distinctPalette()
{
    qvnlib::Palette::Table table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(3 * i)};
    }
    return qvnlib::Palette("distinct", table);
}

std::uint32_t entry(std::size_t index)
{
    return argb(int(index), int(255 - index), int((3 * index) % 256));
}

Bytes littleEndian16(const std::vector<std::uint16_t>& values)
{
    Bytes bytes;
    for (std::uint16_t v : values) {
        bytes.push_back(std::uint8_t(v & 0xFF));
        bytes.push_back(std::uint8_t(v >> 8));
    }
    return bytes;
}

ColoredPixels colorize(std::optional<qvnlib::Palette> palette, ImageData::Type type, Bytes bytes)
{
    return ImageColorization::colorizeAsync(std::move(palette), ImageData{type, std::move(bytes)}, packArgb, ALPHA)
        .get();
}

TEST(ImageColorizationTest, SixteenBitFramesStretchOverTheirOwnRange)
{
    struct Case {
        const char* what;
        std::vector<std::uint16_t> values;
        ColoredPixels expected;
    };
    const Case cases[] = {
        {"between min and max", {100, 200, 150, 101, 199}, {entry(0), entry(255), entry(127), entry(2), entry(252)}},
        {"all 16 bits take part", {0, 65535, 32768, 1}, {entry(0), entry(255), entry(127), entry(0)}},
        {"constant frame takes entry 0", {1000, 1000, 1000}, {entry(0), entry(0), entry(0)}},
        {"one pixel", {4321}, {entry(0)}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorize(distinctPalette(), ImageData::PRE_IGC, littleEndian16(c.values)), c.expected) << c.what;
    }
}

// Each pixel's palette index is the single-precision stretch of its own offset (divided, then scaled);
// the conversion may precompute it per frame but must land on exactly these boundaries for every range
// width, including the full 16 bits.
TEST(ImageColorizationTest, EveryOffsetOfAnyRangeGetsTheIndexOfTheSinglePrecisionStretch)
{
    const std::pair<std::uint16_t, std::uint32_t> minimumAndRange[] = {
        {0, 1}, {500, 2}, {7, 3}, {9, 254}, {0, 255}, {1000, 256}, {3, 257}, {12345, 997}, {0, 4095},
        {30000, 35535}, {1, 65534}, {0, 65535},
    };
    const qvnlib::Palette palette = distinctPalette();
    for (const auto& [minimum, range] : minimumAndRange) {
        std::vector<std::uint16_t> values;
        ColoredPixels expected;
        // Descending, so the extremes are not simply the first and last pixels.
        for (std::uint32_t offset = range + 1; offset-- > 0;) {
            values.push_back(static_cast<std::uint16_t>(minimum + offset));
            const float x = std::clamp(static_cast<float>(offset) / static_cast<float>(range) * 255.0f, 0.0f, 255.0f);
            expected.push_back(entry(static_cast<std::uint32_t>(x) % 256));
        }
        EXPECT_TRUE(colorize(palette, ImageData::PRE_IGC, littleEndian16(values)) == expected)
            << "minimum " << minimum << " range " << range;
    }
}

TEST(ImageColorizationTest, EightBitFramesIndexThePalette)
{
    EXPECT_EQ(colorize(distinctPalette(), ImageData::POST_IGC, {0, 5, 255, 5}),
              (ColoredPixels{entry(0), entry(5), entry(255), entry(5)}));
}

TEST(ImageColorizationTest, NoPaletteMeansGray)
{
    EXPECT_EQ(colorize(std::nullopt, ImageData::POST_IGC, {37}), ColoredPixels{argb(37, 37, 37)});
    EXPECT_EQ(colorize(std::nullopt, ImageData::PRE_IGC, littleEndian16({7, 9})),
              (ColoredPixels{argb(0, 0, 0), argb(255, 255, 255)}));
}

TEST(ImageColorizationTest, YuyvGoldenPixels)
{
    struct Case {
        Bytes yuyv;
        ColoredPixels expected;
    };
    const Case cases[] = {
        {{16, 128, 235, 128}, {argb(0, 0, 0), argb(255, 255, 255)}},   // black and white share chroma
        {{0, 0, 0, 0}, {argb(0, 135, 0), argb(0, 135, 0)}},            // red, blue clamped up
        {{255, 255, 255, 255}, {argb(255, 125, 255), argb(255, 125, 255)}}, // red, blue clamped down
        {{81, 90, 81, 240}, {argb(255, 0, 0), argb(255, 0, 0)}},       // studio-range red
        {{126, 128, 127, 128}, {argb(128, 128, 128), argb(129, 129, 129)}},
    };
    for (const Case& c : cases) {
        // A palette is ignored for YUYV frames.
        EXPECT_EQ(colorize(distinctPalette(), ImageData::POST_COLORING, c.yuyv), c.expected);
    }
}

TEST(ImageColorizationTest, IncompleteTrailingBytes)
{
    struct Case {
        ImageData::Type type;
        Bytes bytes;
        ColoredPixels expected;
    };
    const Case cases[] = {
        {ImageData::PRE_IGC, {100, 0, 200, 0, 0xFF}, {entry(0), entry(255)}}, // odd byte ignored
        {ImageData::PRE_IGC, {0xFF}, {}},
        {ImageData::POST_COLORING, {16, 128, 235, 128, 16, 128}, {argb(0, 0, 0), argb(255, 255, 255), 0}},
        {ImageData::POST_COLORING, {16, 128, 235, 128, 16, 128, 235}, {argb(0, 0, 0), argb(255, 255, 255), 0}},
        {ImageData::POST_COLORING, {16, 128}, {0}},
        {ImageData::POST_COLORING, {16}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorize(distinctPalette(), c.type, c.bytes), c.expected) << c.bytes.size() << " bytes";
    }
}

TEST(ImageColorizationTest, OtherKindsGiveAFutureWithoutState)
{
    for (const auto type : {ImageData::POST_COLORING_RGB, static_cast<ImageData::Type>(7)}) {
        std::future<ColoredPixels> result =
            ImageColorization::colorizeAsync(std::nullopt, ImageData{type, {1, 2, 3, 4}}, packArgb, ALPHA);
        EXPECT_FALSE(result.valid());
    }
}

TEST(ImageColorizationTest, ExceptionsReachTheWaiter)
{
    EXPECT_THROW(ImageColorization::colorizeAsync(std::nullopt, ImageData{ImageData::POST_IGC, {1}}, nullptr, 0).get(),
                 std::bad_function_call);

    // Thrown from one pixel of a large frame, on some pool thread.
    const auto throwing = [](int r, int, int, int) -> std::uint32_t {
        if (r == 200) {
            throw std::runtime_error("composer failed");
        }
        return 0;
    };
    Bytes frame(1 << 20);
    frame[frame.size() / 3] = 200;
    EXPECT_THROW(
        ImageColorization::colorizeAsync(std::nullopt, ImageData{ImageData::POST_IGC, frame}, throwing, 0).get(),
        std::runtime_error);
}

// Callers inside the pool's parallel loops that wait at once must not starve the conversions of pool
// threads.
TEST(ImageColorizationTest, WaitingFromInsideThePoolCompletes)
{
    std::vector<std::uint32_t> firstPixels(4096);
    core::parallelForEach(firstPixels.begin(), firstPixels.end(), [](std::uint32_t& pixel) {
        pixel = colorize(std::nullopt, ImageData::POST_IGC, Bytes{37}).front();
    });
    EXPECT_EQ(std::count(firstPixels.begin(), firstPixels.end(), argb(37, 37, 37)), 4096);
}

// Every worker of the pool asks for a conversion of a frame of many blocks and waits for it: a conversion queued
// behind them would never run, so each runs on the worker that asked.
TEST(ImageColorizationTest, EveryWorkerWaitingForAConversionCompletes)
{
    const std::size_t workers = core::sharedPool()->workerCount();
    const Bytes frame(320 * 240, 37);
    const ColoredPixels expected(320 * 240, argb(37, 37, 37));
    std::vector<std::promise<bool>> matched(workers);
    std::vector<std::future<bool>> results;
    for (std::promise<bool>& match : matched) {
        results.push_back(match.get_future());
        const bool posted = core::postToSharedPool([&frame, &expected, &match] {
            match.set_value(colorize(std::nullopt, ImageData::POST_IGC, frame) == expected);
        });
        if (!posted) {
            match.set_value(false);
        }
    }
    for (std::future<bool>& result : results) {
        if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // The pool's workers would never end, nor could the test program.
            std::cerr << "a conversion requested on a pool worker did not end\n";
            std::_Exit(1);
        }
        EXPECT_TRUE(result.get());
    }
}

// A child made by fork() has none of the pool's threads. Every kind that the parent converted before the
// fork converts there all the same, to the same pixels.
TEST(ImageColorizationTest, ConvertsInAChildForkedAfterUse)
{
    Bytes frame(640 * 480 * 2);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<std::uint8_t>(i * 37);
    }
    const qvnlib::Palette palette = distinctPalette();
    const auto convert = [&](ImageData::Type type) {
        return ImageColorization::colorizeAsync(palette, ImageData{type, frame}, packArgb, ALPHA).get();
    };
    const ImageData::Type types[] = {ImageData::PRE_IGC, ImageData::POST_IGC, ImageData::POST_COLORING};
    std::vector<ColoredPixels> expected;
    for (const ImageData::Type type : types) {
        expected.push_back(convert(type));
    }
    EXPECT_TRUE(testing_support::waitForOtherThreadsToSleep());
    const int code = testing_support::runInLimitedChildProcess([&] {
        for (std::size_t i = 0; i < std::size(types); ++i) {
            if (convert(types[i]) != expected[i]) {
                return 1;
            }
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// Two bytes a pixel.
Bytes randomFrame(std::size_t width, std::size_t height)
{
    std::mt19937 random(12345);
    Bytes frame(width * height * 2);
    for (auto& byte : frame) {
        byte = static_cast<std::uint8_t>(random());
    }
    return frame;
}

// Every kind on a large frame (many blocks for each thread): the parallel loop gives exactly what a
// serial loop gives, and calls the composer once per pixel.
TEST(ImageColorizationTest, ParallelMatchesSerial)
{
    const Bytes frame = randomFrame(640, 480);
    std::atomic<std::size_t> calls{0};
    const ImageColorization::Composer counting = [&calls](int r, int g, int b, int a) {
        calls.fetch_add(1, std::memory_order_relaxed);
        return packArgb(r, g, b, a);
    };
    const qvnlib::Palette palette = distinctPalette();
    using qvnlib::colorization::Execution;
    struct Case {
        ImageData::Type type;
        ColoredPixels serial;
    };
    const Case cases[] = {
        {ImageData::PRE_IGC, qvnlib::colorization::colorizeMono16(palette, frame, packArgb, ALPHA, Execution::SERIAL)},
        {ImageData::POST_IGC, qvnlib::colorization::colorizeMono8(palette, frame, packArgb, ALPHA, Execution::SERIAL)},
        {ImageData::POST_COLORING, qvnlib::colorization::colorizeYuyv422(frame, packArgb, ALPHA, Execution::SERIAL)},
    };
    for (const Case& c : cases) {
        calls = 0;
        const ColoredPixels parallel = ImageColorization::colorizeAsync(palette, ImageData{c.type, frame}, counting, ALPHA).get();
        EXPECT_EQ(calls.load(), c.serial.size()) << c.type;
        EXPECT_TRUE(parallel == c.serial) << c.type;
    }
}

// Every worker of the pool busy, so that none can begin a conversion: the thread that waits for it, by
// get() or by wait(), runs it whole, to what the serial conversion gives.
TEST(ImageColorizationTest, AWaiterRunsAConversionThatNoWorkerBegan)
{
    core::ThreadPool* const pool = core::sharedPool();
    ASSERT_NE(pool, nullptr);
    if (pool->workerCount() == 0) {
        GTEST_SKIP() << "one hardware thread: every conversion runs on its caller anyway";
    }
    const Bytes frame = randomFrame(640, 480);
    const qvnlib::Palette palette = distinctPalette();
    const std::thread::id waiter = std::this_thread::get_id();
    std::atomic<std::size_t> elsewhere{0};
    const ImageColorization::Composer onWaiter = [&](int r, int g, int b, int a) {
        if (std::this_thread::get_id() != waiter) {
            elsewhere.fetch_add(1, std::memory_order_relaxed);
        }
        return packArgb(r, g, b, a);
    };
    using qvnlib::colorization::Execution;
    const std::pair<ImageData::Type, ColoredPixels> cases[] = {
        {ImageData::PRE_IGC, qvnlib::colorization::colorizeMono16(palette, frame, packArgb, ALPHA, Execution::SERIAL)},
        {ImageData::POST_IGC, qvnlib::colorization::colorizeMono8(palette, frame, packArgb, ALPHA, Execution::SERIAL)},
        {ImageData::POST_COLORING, qvnlib::colorization::colorizeYuyv422(frame, packArgb, ALPHA, Execution::SERIAL)},
    };
    testing_support::BusyWorkers busy(*pool);
    for (const bool byWait : {false, true}) {
        for (const auto& [type, serial] : cases) {
            core::PoolFuture<ColoredPixels> future =
                ImageColorization::colorizeAsync(palette, ImageData{type, frame}, onWaiter, ALPHA);
            if (byWait) {
                future.wait();
            }
            EXPECT_TRUE(future.get() == serial) << type << (byWait ? " by wait()" : " by get()");
        }
    }
    busy.release();
    EXPECT_EQ(elsewhere.load(), 0u);
}

// A waited conversion keeps none of its work: once get() has returned, no copy of the composer (nor of
// the frame and palette captured beside it) is left, though the futures live on. With every worker busy
// the conversion runs on the waiter, and the task stays queued until a worker takes it: empty.
TEST(ImageColorizationTest, AWaitedConversionKeepsNoneOfItsWork)
{
    core::ThreadPool* const pool = core::sharedPool();
    ASSERT_NE(pool, nullptr);
    const auto sentinel = std::make_shared<int>(0);
    const ImageColorization::Composer holding = [sentinel](int r, int g, int b, int a) { return packArgb(r, g, b, a); };
    const Bytes frame = randomFrame(320, 240);
    const qvnlib::Palette palette = distinctPalette();
    const ImageData::Type types[] = {ImageData::PRE_IGC, ImageData::POST_IGC, ImageData::POST_COLORING};
    for (const bool busyWorkers : {false, true}) {
        std::optional<testing_support::BusyWorkers> busy;
        if (busyWorkers) {
            busy.emplace(*pool);
        }
        std::vector<core::PoolFuture<ColoredPixels>> futures;
        for (const ImageData::Type type : types) {
            for (int call = 0; call < 4; ++call) {
                futures.push_back(ImageColorization::colorizeAsync(palette, ImageData{type, frame}, holding, ALPHA));
            }
        }
        for (core::PoolFuture<ColoredPixels>& future : futures) {
            EXPECT_FALSE(future.get().empty());
        }
        // The test's own composer holds one reference, the sentinel itself the other.
        EXPECT_EQ(sentinel.use_count(), 2) << (busyWorkers ? "every worker busy" : "workers free");
    }
}

// 0 when every kind of a frame converts through the background task and its parallel loops to what the
// serial conversion gives, and the frame's 16-bit values widen to what a plain loop gives. The frame has
// blocks enough for the caller and one worker.
int convertsAsSerial()
{
    constexpr std::uint32_t WIDTH = 320;
    constexpr std::uint32_t HEIGHT = 240;
    const Bytes frame = randomFrame(WIDTH, HEIGHT);
    const qvnlib::Palette palette = distinctPalette();
    using qvnlib::colorization::Execution;
    const ImageData::Type types[] = {ImageData::PRE_IGC, ImageData::POST_IGC, ImageData::POST_COLORING};
    const ColoredPixels serial[] = {
        qvnlib::colorization::colorizeMono16(palette, frame, packArgb, ALPHA, Execution::SERIAL),
        qvnlib::colorization::colorizeMono8(palette, frame, packArgb, ALPHA, Execution::SERIAL),
        qvnlib::colorization::colorizeYuyv422(frame, packArgb, ALPHA, Execution::SERIAL),
    };
    for (std::size_t i = 0; i < std::size(types); ++i) {
        if (ImageColorization::colorizeAsync(palette, ImageData{types[i], frame}, packArgb, ALPHA).get() != serial[i]) {
            return 1 + static_cast<int>(i);
        }
    }
    std::vector<std::uint32_t> widened;
    if (!qvnlib::widenImageData(ImageData{ImageData::PRE_IGC, frame}, core::Size{WIDTH, HEIGHT}, widened).isOk()) {
        return 5;
    }
    for (std::size_t i = 0; i < widened.size(); ++i) {
        if (widened[i] != (frame[2 * i] | (std::uint32_t{frame[2 * i + 1]} << 8))) {
            return 6;
        }
    }
    return 0;
}

// In a new process (the death test's), where the pool has not started yet: the start of the pool's
// worker `failing` fails, as under a thread or memory limit, and so do the later ones.
void convertWithWorkersFailingFrom(std::size_t failing)
{
    const bool inTime = core::setSharedPoolStartHook([failing](std::size_t worker) {
        if (worker >= failing) {
            throw std::system_error(EAGAIN, std::generic_category(), "thread start refused by the test");
        }
    });
    std::_Exit(inTime ? convertsAsSerial() : 20);
}

// No worker at all, or one beside the caller: the results do not change.
TEST(ImageColorizationDeathTest, ConvertsWhenWorkerThreadsCannotStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(convertWithWorkersFailingFrom(0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(convertWithWorkersFailingFrom(1), testing::ExitedWithCode(0), "");
}

} // namespace
