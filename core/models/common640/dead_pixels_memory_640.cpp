/*
 * Reads and writes the dead-pixel list of a 640-class core, which is kept in two flash blocks:
 * pixel numbers and replacement records. The reader decodes each block through a chunked memory
 * reader. The writer and the value check share encodeDeadPixels640, so a list the value accepts is
 * encoded the same way when written. makeDeadPixelsAdapter640 joins the check, text, reader and
 * writer into one adapter covering both blocks.
 */
#include "core/models/common640/dead_pixels_memory_640.h"

#include <stdexcept>
#include <vector>

#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/base/format.h"
#include "core/connection/device_memory_reader.h"
#include "core/properties/property_value.h"

namespace core {

namespace {

// Each chunk read is bounded by the range's first and last address.
connection::DeviceMemoryReader memoryReader(connection::IDeviceInterface* device, const AddressRange& range)
{
    // Chunk reads report nothing; the decoders count items on the read's sub-task instead.
    return connection::DeviceMemoryReader(
        [device](std::uint32_t address) { return device->readChunk(address, ProgressController()); },
        range.firstAddress, range.lastAddress);
}

DeadPixelByteSource sourceOf(connection::DeviceMemoryReader& reader)
{
    // The source holds the reader by reference, so it must not outlive the reader; both live only
    // inside one read call.
    return [&reader](std::size_t count) { return reader.read(count); };
}

// The byte images of a list for its two blocks.
struct EncodedDeadPixels640 {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> replacements;
};

// Checks in this order: list dimensions, pixel count, the list's own serialization, then each
// serialized block against its flash block's size; the first failure is returned as a dead-pixels
// write error.
ValueResult<EncodedDeadPixels640> encodeDeadPixels640(const DeadPixelBlocks640& blocks, const DeadPixels& list)
{
    const auto refuse = [](std::string detail) {
        return errorAs<EncodedDeadPixels640>(makeDeadPixelsWriteError(std::move(detail)));
    };
    // A default-constructed list gives the only dimensions accepted.
    const Size expected = DeadPixels().size;
    if (list.size != expected) {
        return refuse(format("list size: {}x{} expected: {}x{}", list.size.width, list.size.height, expected.width,
                             expected.height));
    }
    // The pixel block holds the numbers and the end mark, four bytes each.
    const std::uint64_t pixelBlockSize = blocks.pixels.byteCount();
    // One four-byte slot is kept for the end mark; for example, a 4096-byte block allows 1023
    // pixels.
    const std::uint64_t maxPixels = pixelBlockSize / 4 - 1;
    if (list.count() > maxPixels) {
        return refuse(format("Too many dead pixels! pixels size: {} max size: {}", list.count(), maxPixels));
    }
    EncodedDeadPixels640 encoded;
    try {
        encoded.pixels = list.serializePixels();
        encoded.replacements = list.serializeReplacements();
    } catch (const std::logic_error& inconsistent) {
        // The list's own check refused it (or a pixel number does not fit its field).
        return refuse(inconsistent.what());
    }
    // The serialized size is checked against the block too, beyond the count check above.
    if (encoded.pixels.size() > pixelBlockSize) {
        return refuse(
            format("Too many dead pixels! data size: {} max size: {}", encoded.pixels.size(), pixelBlockSize));
    }
    const std::uint64_t replacementBlockSize = blocks.replacements.byteCount();
    if (encoded.replacements.size() > replacementBlockSize) {
        return refuse(format("Too many dead pixels replacements! data size: {} max size: {}",
                             encoded.replacements.size(), replacementBlockSize));
    }
    return encoded;
}

} // namespace

VoidResult makeDeadPixelsWriteError(std::string detail)
{
    // Every write failure here shares this message; the specific cause goes in the detail.
    return VoidResult::createError("Unable to write dead pixels", std::move(detail));
}

PropertyAdapterValueDevice<DeadPixels>::ProgressReader createDeadPixelsReader640(const DeadPixelBlocks640& blocks)
{
    const Size size = DeadPixels().size;
    return [blocks, size](connection::IDeviceInterface* device, ProgressController progress) -> ValueResult<DeadPixels> {
        // Both blocks are counted on this one sub-task.
        const ProgressController task = progress.createSubTask("reading dead pixels", true);
        connection::DeviceMemoryReader pixelReader = memoryReader(device, blocks.pixels);
        // The pixel numbers are read and decoded first; an error there stops the read before the
        // replacement block is touched.
        const ValueResult<std::vector<DeadPixel>> pixels = DeadPixels::readPixelNumbers(sourceOf(pixelReader), size, task);
        if (!pixels.isOk()) {
            return errorAs<DeadPixels>(pixels);
        }
        connection::DeviceMemoryReader recordReader = memoryReader(device, blocks.replacements);
        const ValueResult<std::vector<DeadPixelReplacementRecord>> records =
            DeadPixels::readReplacementTable(sourceOf(recordReader), size, task);
        if (!records.isOk()) {
            return errorAs<DeadPixels>(records);
        }
        // Combines the two decoded blocks into one list.
        return DeadPixels::fromDeviceData(pixels.value(), records.value());
    };
}

VoidResult checkDeadPixelsFit640(const DeadPixelBlocks640& blocks, const DeadPixels& list)
{
    // Runs the full encoding and keeps only its result, so the value check refuses exactly what
    // the writer would refuse.
    return encodeDeadPixels640(blocks, list).toVoidResult();
}

PropertyAdapterValueDevice<DeadPixels>::ProgressWriter createDeadPixelsWriter640(const DeadPixelBlocks640& blocks)
{
    return [blocks](connection::IDeviceInterface* device, const DeadPixels& list,
                    ProgressController progress) -> VoidResult {
        // Encodes again rather than trusting the earlier value check, so a list that fails here
        // writes nothing.
        const ValueResult<EncodedDeadPixels640> encoded = encodeDeadPixels640(blocks, list);
        if (!encoded.isOk()) {
            return encoded.toVoidResult();
        }
        const std::vector<std::uint8_t>& pixelBytes = encoded.value().pixels;
        const std::vector<std::uint8_t>& replacementBytes = encoded.value().replacements;
        // The sub-task is sized by the total bytes of both blocks.
        const ProgressController task = progress.createSubTask(
            "writing dead pixels", static_cast<int>(pixelBytes.size() + replacementBytes.size()), false);
        // The pixel block is written first; the replacements are written only if it succeeded, so
        // a failure in the second write leaves the new pixel block already written.
        VoidResult written = device->write(pixelBytes, blocks.pixels.firstAddress, task);
        if (written.isOk()) {
            written = device->write(replacementBytes, blocks.replacements.firstAddress, task);
        }
        // A failed write keeps only its detail and takes the common dead-pixels message.
        return written.isOk() ? written : makeDeadPixelsWriteError(written.getDetail());
    };
}

std::string deadPixelsText(const DeadPixels& list)
{
    // Shows only the count of dead pixels, not the pixels themselves.
    return format("Dead pixels size: {}", list.count());
}

ValueAdapterPair makeDeadPixelsAdapter640(const BuilderContext640& context, PropertyId id,
                                          const DeadPixelBlocks640& blocks, const AccessPairs640& access)
{
    // The value refuses what the blocks cannot take, so a refused list is refused before anything
    // reaches the core (a list read from the blocks always fits them).
    auto value = std::make_shared<PropertyValue<DeadPixels>>(
        id, [blocks](const DeadPixels& list) { return checkDeadPixelsFit640(blocks, list); }, deadPixelsText);
    // The adapter covers both blocks' ranges, and it gets a writer only when the access pairs have
    // one.
    auto adapter = std::make_shared<PropertyAdapterValueDeviceProgress<DeadPixels>>(
        id, context.statusFunction(access), context.taskCreator,
        connection::AddressRanges({blocks.pixels, blocks.replacements}), createDeadPixelsReader640(blocks),
        access.hasWriter() ? createDeadPixelsWriter640(blocks)
                           : PropertyAdapterValueDevice<DeadPixels>::ProgressWriter());
    return {std::move(value), std::move(adapter)};
}

} // namespace core
