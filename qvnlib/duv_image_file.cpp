// A core image as a one-frame Duv file: the identity and camera values in the header, the pixels and
// sensor values in the frame.

#include <algorithm>
#include <chrono>
#include <memory>

#include "core/base/atomic_file_write.h"
#include "qvnlib/duv_layout.h"
#include "qvnlib/duv_reader.h"
#include "qvnlib/duv_writer.h"
#include "qvnlib/image_files.h"
#include "qvnlib/pixel_bytes.h"

namespace qvnlib {

namespace {

// Fixed values every saved file carries.
constexpr std::uint32_t FILE_INFO_CODE_A = 1;
constexpr std::uint32_t FILE_INFO_CODE_B = 1;
constexpr const char* CAMERA_NAME = "VAZ-640";
constexpr const char* PRODUCER_NAME = "Ilvaro";
constexpr std::uint32_t HEADER_CODE_A = 0;
constexpr std::uint32_t HEADER_CODE_B = 1;
constexpr std::uint32_t BYTES_PER_PIXEL = 2;
constexpr std::uint32_t CHANNEL_COUNT = 1;
constexpr std::uint32_t FORMAT_CODE = 1;

std::uint64_t millisecondsSinceEpoch()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string textOf(const flatbuffers::String* text)
{
    return text != nullptr ? text->str() : std::string{};
}

std::vector<std::uint32_t> numbersOf(const flatbuffers::Vector<std::uint32_t>* numbers)
{
    return numbers != nullptr ? std::vector<std::uint32_t>(numbers->begin(), numbers->end())
                              : std::vector<std::uint32_t>{};
}

void takeHeader(const duv::DuvHeader& header, CoreImage& image)
{
    // An absent table reads as one whose fields all hold their defaults.
    const auto* fileInfo = header.file_info();
    image.timestamp = fileInfo != nullptr ? fileInfo->timestamp() : 0;

    const auto* sensor = header.sensor();
    image.sensorName = sensor != nullptr ? textOf(sensor->name()) : std::string{};
    // The sensor's serial number is stored as its three values; any other count is not one.
    const auto serial = sensor != nullptr ? numbersOf(sensor->serial_number()) : std::vector<std::uint32_t>{};
    image.sensorSerialNumber = {};
    if (serial.size() == image.sensorSerialNumber.size()) {
        std::copy(serial.begin(), serial.end(), image.sensorSerialNumber.begin());
    }

    const auto* camera = header.camera();
    image.cameraWidth = camera != nullptr ? camera->width() : 0;
    image.cameraHeight = camera != nullptr ? camera->height() : 0;
    image.firmwareVersion = camera != nullptr ? numbersOf(camera->firmware_version()) : std::vector<std::uint32_t>{};
    image.coreSerialNumber = camera != nullptr ? textOf(camera->serial_number()) : std::string{};
    image.coreArticleNumber = camera != nullptr ? textOf(camera->article_number()) : std::string{};
}

FrameSensorData sensorValuesOf(const CoreImage& image)
{
    FrameSensorData v;
    v.frameRate = image.sensorFrameRate;
    v.horizontalFlip = image.sensorHorizontalFlip;
    v.verticalFlip = image.sensorVerticalFlip;
    v.gain = image.sensorGain;
    v.integration = image.sensorIntegration;
    v.interframe = image.sensorInterframe;
    v.interline = image.sensorInterline;
    v.tSensitivity = image.sensorTSensitivity;
    v.gfid = image.sensorGfid;
    v.gsk = image.sensorGsk;
    v.voff1 = image.sensorVoff1;
    v.fpaTemperature = image.fpaTemperature;
    v.shutterTemperature = image.shutterTemperature;
    v.fpgaTemperature = image.fpgaTemperature;
    return v;
}

// An absent table gives the defaults.
FrameSensorData sensorValuesOf(const duv::DuvSensorData* s)
{
    FrameSensorData v;
    if (s != nullptr) {
        v.frameRate = s->frame_rate();
        v.horizontalFlip = s->horizontal_flip();
        v.verticalFlip = s->vertical_flip();
        v.gain = s->gain();
        v.integration = s->integration();
        v.interframe = s->interframe();
        v.interline = s->interline();
        v.tSensitivity = s->t_sensitivity();
        v.gfid = s->gfid();
        v.gsk = s->gsk();
        v.voff1 = s->voff1();
        v.fpaTemperature = s->fpa_temperature();
        v.shutterTemperature = s->shutter_temperature();
        v.fpgaTemperature = s->fpga_temperature();
    }
    return v;
}

void takeSensorValues(const FrameSensorData& v, CoreImage& image)
{
    image.sensorFrameRate = v.frameRate;
    image.sensorHorizontalFlip = v.horizontalFlip;
    image.sensorVerticalFlip = v.verticalFlip;
    image.sensorGain = v.gain;
    image.sensorIntegration = v.integration;
    image.sensorInterframe = v.interframe;
    image.sensorInterline = v.interline;
    image.sensorTSensitivity = v.tSensitivity;
    image.sensorGfid = v.gfid;
    image.sensorGsk = v.gsk;
    image.sensorVoff1 = v.voff1;
    image.fpaTemperature = v.fpaTemperature;
    image.shutterTemperature = v.shutterTemperature;
    image.fpgaTemperature = v.fpgaTemperature;
}

void addHeader(HeaderBuilder& header, const CoreImage& image, std::uint64_t creationTime)
{
    const std::vector<std::uint32_t> sensorSerial(image.sensorSerialNumber.begin(), image.sensorSerialNumber.end());
    header.addFileInfo(image.firmwareVersion, image.timestamp, FILE_INFO_CODE_A, FILE_INFO_CODE_B);
    header.addSensor(image.sensorName, sensorSerial);
    header.addCamera(CAMERA_NAME, image.cameraWidth, image.cameraHeight, image.firmwareVersion,
                     image.coreSerialNumber, image.coreArticleNumber);
    header.addProducer(PRODUCER_NAME, image.firmwareVersion, creationTime);
    header.addCodes(HEADER_CODE_A, HEADER_CODE_B);
}

// Whether the header the save would write fits the reader's limit. Asked before the file is opened:
// where no temporary file fits beside the target, the save writes the target itself, and a header
// refused only then would leave it emptied.
bool headerFits(const CoreImage& image, std::uint64_t creationTime)
{
    HeaderBuilder header;
    addHeader(header, image, creationTime);
    header.finish();
    return header.size() <= duv_layout::MAX_HEADER_SIZE;
}

// Writes the image as a one-frame file at the path.
bool writeDuv(const std::string& path, const CoreImage& image, std::uint64_t creationTime)
{
    const auto writer = createFileWriter(path);
    if (!writer) {
        return false;
    }
    // A step refused in the wrong state leaves the writer in a state whose close fails, so only the
    // close is checked.
    writer->createHeaderBuilder();
    if (auto* header = writer->headerBuilder()) {
        addHeader(*header, image, creationTime);
    }
    writer->finishHeader();
    writer->createFrameBuilder();
    if (auto* frame = writer->frameBuilder()) {
        frame->addFormat(image.width, image.height, BYTES_PER_PIXEL, CHANNEL_COUNT, FORMAT_CODE);
        frame->addSensorData(sensorValuesOf(image));
        const auto bytes = pixelsToBytes(image.data);
        frame->addData(bytes.data(), bytes.size());
    }
    writer->finishFrame();
    return writer->close() == 0;
}

} // namespace

int saveDuvImage(const std::string& path, const CoreImage& image)
{
    return saveDuvImage(path, image, duv_layout::MAX_FRAME_SIZE);
}

int saveDuvImage(const std::string& path, const CoreImage& image, std::uint32_t maxFrameSize)
{
    // An image whose frame the reader would refuse is not saved: refused before a file is created, so
    // a file at the path stays as it was.
    const std::uint64_t creationTime = millisecondsSinceEpoch();
    if (!image.hasCompleteData() ||
        std::uint64_t{image.data.size()} * BYTES_PER_PIXEL + duv_layout::MAX_FRAME_OVERHEAD > maxFrameSize ||
        !headerFits(image, creationTime)) {
        return DUV_SAVE_FAILED;
    }
    const bool saved = core::writeFileAtomicallyWith(
        path, [&](const std::string& file) { return writeDuv(file, image, creationTime); });
    return saved ? IMAGE_FILE_OK : DUV_SAVE_FAILED;
}

int loadDuvImage(const std::string& path, CoreImage& image)
{
    const auto reader = createFileReader(path);
    if (!reader) {
        return DUV_CANNOT_OPEN;
    }
    takeHeader(*reader->header()->asHeader(), image);

    // The first frame that verifies is the image; further frames are not part of it and are not read.
    // Damaged frames before it are read into the same buffer.
    Buffer first;
    bool found = false;
    for (std::uint32_t i = 0; i < reader->frameCount() && !found; ++i) {
        found = reader->readFrame(i, first);
    }
    if (!found) {
        return DUV_NO_FRAME;
    }
    const auto& frame = *first.asFrame();
    const auto* format = frame.format();
    image.width = format != nullptr ? format->width() : 0;
    image.height = format != nullptr ? format->height() : 0;
    const auto* data = frame.data();
    const std::size_t count = data != nullptr ? data->size() / 2 : 0;
    image.data.resize(count);
    if (count > 0) {
        bytesToPixels(data->data(), count, image.data.data());
    }
    if (!image.hasCompleteData()) {
        return DUV_WRONG_PIXEL_COUNT;
    }
    takeSensorValues(sensorValuesOf(frame.sensor_data()), image);
    image.valid = true;
    return IMAGE_FILE_OK;
}

} // namespace qvnlib
