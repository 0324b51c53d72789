#include "qvnlib/image_colorization.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include <boost/iterator/counting_iterator.hpp>

#include "core/base/shared_pool.h"

namespace qvnlib {

namespace colorization {

namespace {

// Pixels are handled in runs; a full run has a constant trip count, which lets the compiler use
// vector instructions for the per-pixel arithmetic at the default optimisation level.
constexpr std::size_t RUN = 256;
// The unit of parallel work: large enough that scheduling costs nothing next to it.
constexpr std::size_t BLOCK = 16 * RUN;

using BlockIndex = boost::counting_iterator<std::size_t>;

std::size_t blockCount(std::size_t count)
{
    return (count + BLOCK - 1) / BLOCK;
}

// Calls body(begin, end) for consecutive blocks covering 0..count-1; each index belongs to exactly
// one block, so the blocks write disjoint results. The first exception reaches the caller, for the
// task's future to carry.
template <typename Body>
void forEachBlock(std::size_t count, Execution execution, const Body& body)
{
    const auto runBlock = [&](std::size_t block) {
        body(block * BLOCK, std::min(count, (block + 1) * BLOCK));
    };
    if (execution == Execution::SERIAL) {
        for (std::size_t block = 0; block < blockCount(count); ++block) {
            runBlock(block);
        }
        return;
    }
    core::parallelForEach(BlockIndex(0), BlockIndex(blockCount(count)), runBlock);
}

// Calls step(start, length) over begin..end in runs; a full run passes its length as a compile-time
// constant.
template <typename Step>
void forEachRun(std::size_t begin, std::size_t end, const Step& step)
{
    for (; begin + RUN <= end; begin += RUN) {
        step(begin, std::integral_constant<std::size_t, RUN>{});
    }
    if (begin < end) {
        step(begin, end - begin);
    }
}

std::uint32_t value16At(const std::uint8_t* bytes, std::size_t i)
{
    return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

struct Extremes {
    std::uint32_t minimum = 65535;
    std::uint32_t maximum = 0;
};

template <typename Length>
void widenExtremes(const std::uint8_t* values, Length length, Extremes& extremes)
{
    std::uint32_t minimum = extremes.minimum;
    std::uint32_t maximum = extremes.maximum;
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint32_t value = value16At(values, k);
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
    }
    extremes = {minimum, maximum};
}

// The palette index of every offset 0..range from the frame's minimum: the linear stretch onto 0..255,
// in single precision and divided before scaling, since the index boundaries depend on exactly that.
// Built once per frame, so each pixel costs a table lookup instead of a division.
using StretchTable = std::vector<std::uint8_t, core::DefaultInitAllocator<std::uint8_t>>;

StretchTable stretchTable(std::uint32_t range, Execution execution)
{
    StretchTable table(std::size_t{range} + 1);
    const auto scale = static_cast<float>(range);
    std::uint8_t* const indices = table.data();
    forEachBlock(table.size(), execution, [&](std::size_t begin, std::size_t end) {
        for (std::size_t offset = begin; offset < end; ++offset) {
            float x = static_cast<float>(static_cast<std::int32_t>(offset)) / scale;
            x = x * 255.0f;
            x = std::clamp(x, 0.0f, 255.0f);
            indices[offset] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) % qvnlib::Palette::ENTRY_COUNT);
        }
    });
    return table;
}

std::uint32_t composeEntry(const Composer& composer, const qvnlib::Palette::Entry& entry, int alpha)
{
    return composer(entry[0], entry[1], entry[2], alpha);
}

int clampToByte(std::int32_t value)
{
    return std::clamp(value, 0, 255);
}

// Integer BT.601 studio-range conversion; >> on a negative value rounds toward minus infinity.
std::uint32_t composeYuv(const Composer& composer, std::int32_t y, std::int32_t d, std::int32_t e, int alpha)
{
    const std::int32_t c = 298 * (y - 16);
    return composer(clampToByte((c + 409 * e + 128) >> 8), clampToByte((c - 100 * d - 208 * e + 128) >> 8),
                    clampToByte((c + 516 * d + 128) >> 8), alpha);
}

} // namespace

Pixels colorizeMono16(const qvnlib::Palette& palette, std::span<const std::uint8_t> bytes,
                      const Composer& composer, int alpha, Execution execution)
{
    const std::size_t count = bytes.size() / 2;
    Pixels result(count);
    if (count == 0) {
        // No pixels, no extremes: the range below would wrap.
        return result;
    }
    const std::uint8_t* values = bytes.data();
    const qvnlib::Palette::Table& rgb = palette.getRgb();

    std::vector<Extremes> blockExtremes(blockCount(count));
    forEachBlock(count, execution, [&](std::size_t begin, std::size_t end) {
        Extremes& extremes = blockExtremes[begin / BLOCK];
        forEachRun(begin, end,
                   [&](std::size_t start, auto length) { widenExtremes(values + 2 * start, length, extremes); });
    });
    Extremes frame;
    for (const Extremes& block : blockExtremes) {
        frame = {std::min(frame.minimum, block.minimum), std::max(frame.maximum, block.maximum)};
    }
    const std::uint32_t range = frame.maximum - frame.minimum;

    if (range == 0) {
        // A flat frame has no contrast to stretch: every pixel takes the first entry.
        forEachBlock(count, execution, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                result[i] = composeEntry(composer, rgb[0], alpha);
            }
        });
        return result;
    }
    const StretchTable indexOf = stretchTable(range, execution);
    forEachBlock(count, execution, [&](std::size_t begin, std::size_t end) {
        // Locals, so that the opaque composer call does not force them to be reloaded for every pixel.
        std::uint32_t* const out = result.data();
        const qvnlib::Palette::Entry* const entries = rgb.data();
        const std::uint8_t* const indices = indexOf.data();
        const std::uint32_t minimum = frame.minimum;
        for (std::size_t i = begin; i < end; ++i) {
            out[i] = composeEntry(composer, entries[indices[value16At(values, i) - minimum]], alpha);
        }
    });
    return result;
}

Pixels colorizeMono8(const qvnlib::Palette& palette, std::span<const std::uint8_t> bytes,
                     const Composer& composer, int alpha, Execution execution)
{
    Pixels result(bytes.size());
    const qvnlib::Palette::Table& rgb = palette.getRgb();
    forEachBlock(bytes.size(), execution, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            result[i] = composeEntry(composer, rgb[bytes[i]], alpha);
        }
    });
    return result;
}

Pixels colorizeYuyv422(std::span<const std::uint8_t> bytes, const Composer& composer, int alpha,
                       Execution execution)
{
    Pixels result(bytes.size() / 2);
    // A final group cut short after its Y0 and U bytes gives a pixel the conversion never writes: it
    // stays 0, as in a zero-filled result.
    if (result.size() % 2 != 0) {
        result.back() = 0;
    }
    forEachBlock(bytes.size() / 4, execution, [&](std::size_t begin, std::size_t end) {
        for (std::size_t pair = begin; pair < end; ++pair) {
            const std::uint8_t* group = bytes.data() + 4 * pair;
            const std::int32_t d = std::int32_t{group[1]} - 128;
            const std::int32_t e = std::int32_t{group[3]} - 128;
            result[2 * pair] = composeYuv(composer, group[0], d, e, alpha);
            result[2 * pair + 1] = composeYuv(composer, group[2], d, e, alpha);
        }
    });
    return result;
}

} // namespace colorization

namespace {

// As a block copy: a vector built from the range would construct its elements one by one through the
// allocator.
ImageColorization::FrameBytes copyOf(const std::vector<std::uint8_t>& bytes)
{
    ImageColorization::FrameBytes copy(bytes.size());
    core::parallelCopy(copy.data(), bytes.data(), bytes.size());
    return copy;
}

} // namespace

core::PoolFuture<ImageColorization::Pixels> ImageColorization::colorizeAsync(std::optional<qvnlib::Palette> palette,
                                                                              const core::ImageData& data,
                                                                              Composer composer, int alpha)
{
    switch (data.type) {
    case core::ImageData::PRE_IGC:
        return mono14ColorizationWithPaletteAsync(palette ? std::move(*palette) : qvnlib::Palette(),
                                                  copyOf(data.bytes), std::move(composer), alpha);
    case core::ImageData::POST_IGC:
        return mono8ColorizationWithPaletteAsync(palette ? std::move(*palette) : qvnlib::Palette(),
                                                 copyOf(data.bytes), std::move(composer), alpha);
    case core::ImageData::POST_COLORING:
        return YUYV422ColorizationAsync(copyOf(data.bytes), std::move(composer), alpha);
    default:
        return {};
    }
}

core::PoolFuture<ImageColorization::Pixels> ImageColorization::mono14ColorizationWithPaletteAsync(
    qvnlib::Palette palette, FrameBytes bytes, Composer composer, int alpha)
{
    return core::startOnSharedPool(
        [palette = std::move(palette), bytes = std::move(bytes), composer = std::move(composer), alpha] {
            return colorization::colorizeMono16(palette, bytes, composer, alpha, colorization::Execution::PARALLEL);
        });
}

core::PoolFuture<ImageColorization::Pixels> ImageColorization::mono8ColorizationWithPaletteAsync(
    qvnlib::Palette palette, FrameBytes bytes, Composer composer, int alpha)
{
    return core::startOnSharedPool(
        [palette = std::move(palette), bytes = std::move(bytes), composer = std::move(composer), alpha] {
            return colorization::colorizeMono8(palette, bytes, composer, alpha, colorization::Execution::PARALLEL);
        });
}

core::PoolFuture<ImageColorization::Pixels> ImageColorization::YUYV422ColorizationAsync(FrameBytes bytes,
                                                                                        Composer composer, int alpha)
{
    return core::startOnSharedPool([bytes = std::move(bytes), composer = std::move(composer), alpha] {
        return colorization::colorizeYuyv422(bytes, composer, alpha, colorization::Execution::PARALLEL);
    });
}

} // namespace qvnlib
