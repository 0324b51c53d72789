#pragma once
// False-colour conversion of raw video frames into one packed 32-bit value per pixel: grey frames go
// through a palette, YUYV frames are converted to RGB. The caller's composer packs the components, so
// one conversion serves every output byte order. Stateless; each call owns copies of its inputs, so
// the caller's objects may go as soon as the call returns.

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "core/base/block_recycler.h"
#include "core/base/shared_pool.h"
#include "core/types/image_data.h"
#include "qvnlib/palette.h"

namespace qvnlib {

class ImageColorization {
public:
    // Every element is written (or the future holds an exception) before the caller sees the vector,
    // so it is never zero-filled first. Its block is reused once the caller lets it go, as is the
    // conversion's copy of the frame: several conversions in flight batch after batch then fault no
    // memory in anew (core/base/block_recycler.h).
    using Pixels = std::vector<std::uint32_t, core::RecyclingAllocator<std::uint32_t>>;
    using FrameBytes = std::vector<std::uint8_t, core::RecyclingAllocator<std::uint8_t>>;
    // (first component, second, third, alpha) -> packed pixel; each component is 0..255. Called once
    // per output pixel from several threads at once, so it must be safe to call concurrently.
    using Composer = std::function<std::uint32_t(int, int, int, int)>;

    // Starts the conversion as a task of the shared pool and returns its future; the per-pixel loop runs
    // in parallel on the same pool, and a thread that waits with the future's get() or wait() takes part
    // in the work (core::PoolFuture). Where no worker of the pool can take the task (a child made by
    // fork(), which has none of the pool's threads; a process where no worker could start; a caller that
    // is itself a worker of the pool) it converts on the calling thread instead and returns a ready future.
    // 16-bit grey frames are stretched over their own minimum and maximum before the palette lookup,
    // 8-bit frames index the palette directly, and no palette means the "gray" ramp. A YUYV frame
    // ignores the palette. Any other kind gives a future without shared state (nothing is started). An
    // exception thrown inside the work (the composer's included) reaches whoever waits. The frame's bytes
    // are copied before the call returns; taking the frame by value instead would leave every caller's
    // copy of it to be freed by the conversion, in another order than it was made.
    static core::PoolFuture<Pixels> colorizeAsync(std::optional<qvnlib::Palette> palette,
                                                  const core::ImageData& data, Composer composer, int alpha);

private:
    static core::PoolFuture<Pixels> mono14ColorizationWithPaletteAsync(qvnlib::Palette palette, FrameBytes bytes,
                                                                  Composer composer, int alpha);
    static core::PoolFuture<Pixels> mono8ColorizationWithPaletteAsync(qvnlib::Palette palette, FrameBytes bytes,
                                                                 Composer composer, int alpha);
    static core::PoolFuture<Pixels> YUYV422ColorizationAsync(FrameBytes bytes, Composer composer, int alpha);
};

// The synchronous bodies of the conversion tasks. The loop runs in parallel in production; the serial
// form exists so that tests can check that splitting the work changes nothing.
namespace colorization {

enum class Execution { PARALLEL, SERIAL };

using Pixels = ImageColorization::Pixels;
using Composer = ImageColorization::Composer;

// Little-endian 16-bit values; a final odd byte is ignored.
Pixels colorizeMono16(const qvnlib::Palette& palette, std::span<const std::uint8_t> bytes,
                      const Composer& composer, int alpha, Execution execution);
// One byte per pixel, the byte being the palette index.
Pixels colorizeMono8(const qvnlib::Palette& palette, std::span<const std::uint8_t> bytes,
                     const Composer& composer, int alpha, Execution execution);
// Y0 U Y1 V per two pixels, studio range; an incomplete final group leaves its pixel at 0.
Pixels colorizeYuyv422(std::span<const std::uint8_t> bytes, const Composer& composer, int alpha,
                       Execution execution);

} // namespace colorization

} // namespace qvnlib

// Callers of the core reach the conversion as a core service.
namespace core {
using qvnlib::ImageColorization;
} // namespace core
