// The streaming, capture and colourisation members of the core manager.

#include <algorithm>
#include <array>
#include <bit>
#include <filesystem>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/progress_notifier.h"
#include "core/base/shared_pool.h"
#include "core/base/standard_errors.h"
#include "core/connection/link_access.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/property_ids.h"
#include "python/core_manager.h"
#include "python/core_manager_lost_link.h"
#include "python/interruptible_progress.h"
#include "python/pixel_packers.h"
#include "python/registration.h"
#include "python/result_objects.h"
#include "qvnlib/image_colorization.h"

namespace python {

namespace py = pybind11;

namespace {

using Ids = core::PropertyIds;

// A capture reads its frames through one 8-bit count on the wire.
constexpr int MAX_CAPTURE_COUNT = 255;

// Each packed pixel is a 32-bit value sent as four bytes, least significant first: 0x11223344
// becomes 44 33 22 11. A little-endian host already holds that order, so one parallel copy
// suffices; otherwise each byte is shifted out in turn.
py::bytes packedPixelsToBytes(const qvnlib::ImageColorization::Pixels& pixels)
{
    return resultBytes(pixels.size() * 4, [&pixels](char* bytes) {
        if constexpr (std::endian::native == std::endian::little) {
            core::parallelCopy(bytes, pixels.data(), pixels.size() * 4);
        } else {
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                for (std::size_t b = 0; b < 4; ++b) {
                    bytes[4 * i + b] = static_cast<char>((pixels[i] >> (8 * b)) & 0xFF);
                }
            }
        }
    });
}

// Writes the format and raises a refused write, and also a device write that failed: the adapter
// accepts a value before the core has it, and a stream opened in the old format would look healthy.
void writeVideoFormat(const core::Properties::PropertiesTransaction& transaction, core::VideoFormat::Item format)
{
    // Set by the adapter's writeFinished signal, where an empty message means success. The scoped
    // connection drops the handler when this function returns, so a later signal cannot write to
    // this local.
    std::optional<core::VoidResult> deviceWrite;
    boost::signals2::scoped_connection watch;
    if (core::PropertyAdapterBase* adapter = transaction.getAdapter(Ids::VIDEO_FORMAT_CURRENT)) {
        watch = adapter->writeFinished.connect(
            [&deviceWrite](unsigned long long, const std::string& message, const std::string& detail) {
                deviceWrite = message.empty() ? core::VoidResult::createOk()
                                              : core::VoidResult::createError(message, detail);
            });
    }
    checkResult(transaction.setValue<core::VideoFormat::Item>(Ids::VIDEO_FORMAT_CURRENT, format));
    // deviceWrite stays empty when there is no adapter or the signal did not fire during setValue;
    // then only setValue's own result counts.
    if (deviceWrite) {
        checkResult(*deviceWrite);
    }
}

using core::Plugin;
using core::VideoFormat;

// Plug-in kinds and the stream formats each carries (one bit per format), per model class.
struct FormatsOfPlugin {
    Plugin::Item plugin;
    unsigned formats;
};

// Format values index bits of an unsigned mask; carries keeps values outside 0 to 31 away from the
// shift.
constexpr unsigned bit(VideoFormat::Item format) { return 1u << format; }

// One row per plug-in kind of the 640-class models; a kind missing from a table carries no format.
constexpr std::array<FormatsOfPlugin, 7> FORMATS_640{{
    {Plugin::ONVIF, bit(VideoFormat::PRE_IGC)},
    {Plugin::HDMI, bit(VideoFormat::POST_COLORING)},
    {Plugin::VEZ, bit(VideoFormat::PRE_IGC) | bit(VideoFormat::POST_IGC)},
    {Plugin::CVBS, bit(VideoFormat::POST_COLORING)},
    {Plugin::GIGE, bit(VideoFormat::PRE_IGC) | bit(VideoFormat::POST_IGC)},
    {Plugin::USB, bit(VideoFormat::PRE_IGC) | bit(VideoFormat::POST_COLORING)},
    {Plugin::CMOS, bit(VideoFormat::PRE_IGC) | bit(VideoFormat::POST_IGC)},
}};
constexpr std::array<FormatsOfPlugin, 1> FORMATS_1280{{
    {Plugin::USB, bit(VideoFormat::PRE_IGC) | bit(VideoFormat::POST_COLORING)},
}};

// Example: USB on a 640-class model carries PRE_IGC and POST_COLORING, so asking for POST_IGC
// finds the row but not the bit, and the answer is false.
template <std::size_t N>
bool carries(const std::array<FormatsOfPlugin, N>& table, Plugin::Item plugin, VideoFormat::Item format)
{
    if (format < 0 || format >= 32) {
        return false;
    }
    const auto row = std::find_if(table.begin(), table.end(), [plugin](const auto& r) { return r.plugin == plugin; });
    return row != table.end() && (row->formats & bit(format)) != 0;
}

} // namespace

StreamModel CoreManager::activeStreamModel() const
{
    // A stream model source set on the manager takes precedence; otherwise the model comes from
    // the active target.
    return m_streamModelSource ? m_streamModelSource() : streamModelOf(m_target->activeTarget);
}

void CoreManager::startStreamOnTarget(const StreamModel& model, core::VideoFormat::Item videoFormat)
{
    // The stream is fetched from the link only once and kept until stopStream; its module
    // directory is the folder of the zirude package's file. The first exclusive transaction ends
    // with this block, before the format transaction below is taken.
    if (!m_stream) {
        // Python is asked before the transaction takes the set's lock.
        const std::string moduleFile = py::str(py::module_::import("zirude").attr("__file__"));
        const auto exclusive = model.properties->createConnectionExclusiveTransaction(false);
        std::shared_ptr<core::IStream> stream = valueOrThrow(core::connection::getLinkStream(model.link()));
        stream->setModuleDirectory(std::filesystem::path(moduleFile).parent_path().string());
        m_stream = std::move(stream);
    }
    const auto exclusive = model.properties->createConnectionExclusiveTransaction(false);
    const auto& transaction = exclusive.getPropertiesTransaction();
    // Only the plug-in kinds that carry several formats over one link need the core told which; a
    // failed read leaves the core's format as it is.
    const core::OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(Ids::PLUGIN_TYPE);
    // Example: a GIGE plug-in gets the format written, while a USB plug-in or a failed PLUGIN_TYPE
    // read gets nothing written.
    if (plugin && plugin.value().isOk()) {
        const Plugin::Item kind = plugin.value().value();
        if (kind == Plugin::VEZ || kind == Plugin::GIGE) {
            writeVideoFormat(transaction, videoFormat);
        }
    }
}

void CoreManager::startStream(core::VideoFormat::Item videoFormat)
{
    // startStreamOnTarget runs even when the stream is already running, so a VEZ or GIGE core gets
    // the format written without the stream being reopened.
    startStreamOnTarget(activeStreamModel(), videoFormat);
    if (m_stream->isRunning()) {
        return;
    }
    // Any format other than PRE_IGC and POST_IGC opens the stream as POST_COLORING.
    const core::ImageData::Type type = videoFormat == VideoFormat::PRE_IGC    ? core::ImageData::PRE_IGC
                                       : videoFormat == VideoFormat::POST_IGC ? core::ImageData::POST_IGC
                                                                              : core::ImageData::POST_COLORING;
    checkResult(m_stream->open(type));
}

ImageData CoreManager::getImageDataFromStream()
{
    if (!m_stream) {
        throw std::runtime_error("Stream is not started!");
    }
    // The frame asks for RGB colour data; the size handed to Python comes from the stream, not
    // from the frame.
    core::ImageData frame{core::ImageData::POST_COLORING_RGB, {}};
    checkResult(m_stream->getFrame(frame));
    return ImageData(frame, m_stream->getSize());
}

void CoreManager::stopStream()
{
    if (!m_stream) {
        return;
    }
    // A failed close raises before the reset, so m_stream stays set and a later stopStream tries
    // again.
    checkResult(m_stream->close());
    m_stream.reset();
}

std::vector<Image> CoreManager::captureImages(int count)
{
    // Example: 0 and 256 raise invalid_argument before the link is touched; 255 is the most one
    // capture takes.
    if (count < 1 || count > MAX_CAPTURE_COUNT) {
        throw std::invalid_argument(core::format("Invalid image count: {} (1 to {})", count, MAX_CAPTURE_COUNT));
    }
    const StreamModel model = activeStreamModel();
    // The ZOZ1280 model kind is refused here, before any transaction opens.
    if (model.kind == StreamModelKind::ZOZ1280) {
        checkResult(core::VoidResult::createError("Unsupported operation.", "ZOZ1280 does not support image capture."));
    }
    InterruptibleProgress progress;
    // The capture runs inside progress.run and receives its controller. It also runs under
    // onConnectedCore as a read, so a capture reached after the link was found lost raises that
    // loss.
    const std::vector<std::shared_ptr<qvnlib::CoreImage>> captured = progress.run([&] {
        return onConnectedCore(false, [&] {
            const auto exclusive = model.properties->createConnectionExclusiveTransaction(false);
            return valueOrThrow(model.capture(exclusive, count, progress.controller()));
        });
    });
    std::vector<Image> images;
    images.reserve(captured.size());
    for (const auto& image : captured) {
        images.emplace_back(image);
    }
    return images;
}

Image CoreManager::captureImage()
{
    std::vector<Image> images = captureImages(1);
    // One image was asked for; an empty capture raises an invalid-subscript error instead of
    // reading front().
    if (images.empty()) {
        core::throwInvalidVectorSubscript();
    }
    return images.front();
}

// alpha is passed through to the colourisation, and the packer decides the byte order of each
// 32-bit pixel.
py::bytes CoreManager::customColorizationWrapper(const Palette& palette, const ImageData& imageData, Packer packer,
                                                 int alpha)
{
    // Its get() takes part in the work: the waiting thread runs chunks of it rather than idling.
    core::PoolFuture<qvnlib::ImageColorization::Pixels> pixels = qvnlib::ImageColorization::colorizeAsync(
        palette.paletteData(), imageData.imageData(), std::move(packer), alpha);
    if (!pixels.valid()) {
        // A frame kind without a conversion starts no work.
        throw std::future_error(std::future_errc::no_state);
    }
    return packedPixelsToBytes(pixels.get());
}

py::bytes CoreManager::customYuyvConversionWrapper(const ImageData& imageData, Packer packer)
{
    // Only POST_COLORING data is YUYV, so any other kind raises before work starts. No palette is
    // given and alpha is fixed at 255.
    if (imageData.getDataType() != core::ImageData::POST_COLORING) {
        checkResult(core::VoidResult::createError("Invalid image data type!",
                                                  "Expected POST_COLORING/YUYV422 image data."));
    }
    return packedPixelsToBytes(
        qvnlib::ImageColorization::colorizeAsync(std::nullopt, imageData.imageData(), std::move(packer), 255).get());
}

py::bytes CoreManager::colorizeImageDataToArgb(const Palette& palette, const ImageData& imageData)
{
    return customColorizationWrapper(palette, imageData, packArgb, 255);
}

py::bytes CoreManager::colorizeImageDataToBgra(const Palette& palette, const ImageData& imageData)
{
    return customColorizationWrapper(palette, imageData, packBgra, 255);
}

py::bytes CoreManager::colorizeImageDataToArgbWithAlpha(const Palette& palette, const ImageData& imageData, int alpha)
{
    return customColorizationWrapper(palette, imageData, packArgb, alpha);
}

py::bytes CoreManager::colorizeImageDataToBgraWithAlpha(const Palette& palette, const ImageData& imageData, int alpha)
{
    return customColorizationWrapper(palette, imageData, packBgra, alpha);
}

py::bytes CoreManager::convertYuyvToBgra(const ImageData& imageData)
{
    return customYuyvConversionWrapper(imageData, packBgra);
}

py::bytes CoreManager::convertYuyvToArgb(const ImageData& imageData)
{
    return customYuyvConversionWrapper(imageData, packArgb);
}

bool CoreManager::isValidVideoFormat(core::VideoFormat::Item videoFormat, core::Plugin::Item firmwareType)
{
    // The table follows the active stream model, not the plug-in alone: GIGE on a ZOZ1280 answers
    // false because that table holds only USB.
    return activeStreamModel().kind == StreamModelKind::ZOZ1280 ? carries(FORMATS_1280, firmwareType, videoFormat)
                                                               : carries(FORMATS_640, firmwareType, videoFormat);
}

void CoreManager::defineStreamMethods(py::class_<CoreManager>& cls)
{
    // Each colorize name is defined twice. pybind11 tries overloads in the order they were added,
    // so a call with alpha matches the first and one without it falls to the second. captureImages
    // goes through converted before reaching Python.
    cls.def("captureImage", &CoreManager::captureImage,
            "Capture a single image frame.\n\nParameters\n----------\nNone")
        .def(
            "captureImages", [](CoreManager& self, int count) { return converted(self.captureImages(count)); },
            "Capture multiple images in sequence.\n\nParameters\n----------\ncount", py::arg("count"))
        .def("startStream", &CoreManager::startStream,
             "Start video streaming with the specified format.\n\nParameters\n----------\nvideoFormat",
             py::arg("videoFormat"))
        .def("getImageDataFromStream", &CoreManager::getImageDataFromStream,
             "Get image data from the video stream.\n\nParameters\n----------\nNone")
        .def("colorizeImageDataToArgb", &CoreManager::colorizeImageDataToArgbWithAlpha,
             "Colorize image data to ARGB format with alpha transparency.\n\nParameters\n----------\npalette\n"
             "imageData\nalpha",
             py::arg("palette"), py::arg("imageData"), py::arg("alpha"))
        .def("colorizeImageDataToBgra", &CoreManager::colorizeImageDataToBgraWithAlpha,
             "Colorize image data to BGRA format with alpha transparency.\n\nParameters\n----------\npalette\n"
             "imageData\nalpha",
             py::arg("palette"), py::arg("imageData"), py::arg("alpha"))
        .def("colorizeImageDataToArgb", &CoreManager::colorizeImageDataToArgb,
             "Colorize image data to ARGB format.\n\nParameters\n----------\npalette\nimageData", py::arg("palette"),
             py::arg("imageData"))
        .def("colorizeImageDataToBgra", &CoreManager::colorizeImageDataToBgra,
             "Colorize image data to BGRA format.\n\nParameters\n----------\npalette\nimageData", py::arg("palette"),
             py::arg("imageData"))
        .def("convertYuyvToBgra", &CoreManager::convertYuyvToBgra,
             "Convert YUYV image data to BGRA format.\n\nParameters\n----------\nimageData", py::arg("imageData"))
        .def("convertYuyvToArgb", &CoreManager::convertYuyvToArgb,
             "Convert YUYV image data to ARGB format.\n\nParameters\n----------\nimageData", py::arg("imageData"))
        .def("stopStream", &CoreManager::stopStream, "Stop the video stream.\n\nParameters\n----------\nNone")
        .def("isValidVideoFormat", &CoreManager::isValidVideoFormat,
             "Check if the video format is valid for a given firmware type.\n\nParameters\n----------\n"
             "videoformat\nfirmwareType",
             py::arg("videoformat"), py::arg("firmwareType"));
}

} // namespace python
