/*
 * Captures frames from a 640-class core and wraps each one with the sensor and core settings in
 * effect. CoreImageParameters640 collects those settings from the property transaction, falling
 * back to defaults or NaN for properties the set cannot read. It then stamps each captured pixel
 * buffer into a qvnlib::CoreImage or renders itself as JSON. captureImages640 checks the count and
 * the freeze state, reads the parameters and refuses an incomplete set. captureFrame640 then
 * writes the count, fires the trigger and reads back where the frames landed, and
 * captureImagesFromMemory640 reads them one after another from that address.
 */
#include "core/models/common640/image_capture_640.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <span>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/json/array.hpp>

#include "core/base/format.h"
#include "core/types/article_number.h"
#include "core/types/property_ids.h"
#include "core/types/version.h"
#include "logging/logging.h"

namespace core {

namespace {

using Ids = PropertyIds;
using PropertiesTransaction = Properties::PropertiesTransaction;

// NaN marks a temperature, gain or framerate that could not be obtained, so it is not mistaken for
// a real zero.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
const char* const CAPTURE_TASK = "Image capture";
const char* const CAPTURE_FAILED = "Image capture failed!";

// Logs each unreadable property once per check, so a parameter read leaves a warning for every
// setting it had to fall back on.
bool readable(PropertyId id, const PropertiesTransaction& transaction)
{
    if (transaction.isPropertyReadable(id)) {
        return true;
    }
    LOG_PROPERTIES(WARNING) << "property not readable:" << id.getName();
    return false;
}

// The typed value, read from the core when missing; empty when the set has no such property.
template <typename T>
OptionalResult<T> valueOf(PropertyId id, const PropertiesTransaction& transaction)
{
    return transaction.getValue<T>(id);
}

// Microseconds are divided down with truncation. For example, 1,500,999 microseconds becomes 1500
// milliseconds.
std::uint64_t millisecondsSinceEpoch()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() / 1000);
}

// Unwraps an optional member for the image, and substitutes the fallback when the member is empty.
template <typename T>
T valueOr(const std::optional<T>& member, const T& fallback)
{
    return member ? *member : fallback;
}

} // namespace

// Fills member from the property. An unreadable property gives the fallback. A value the set does
// not hold yet is force-read once and looked up again. If it is still absent, member is left as it
// was. A read that failed gives the fallback.
template <typename T>
void readImageParameter(std::optional<T>& member, PropertyId id, const T& fallback,
                        const PropertiesTransaction& transaction)
{
    if (!readable(id, transaction)) {
        member = fallback;
        return;
    }
    OptionalResult<T> value = transaction.getValue<T>(id);
    if (!value) {
        transaction.forceReadProperty(id);
        value = transaction.getValue<T>(id);
    }
    if (!value) {
        return;
    }
    member = value.value().isOk() ? value.value().value() : fallback;
}

// The template is defined in this source file, so only these five instantiations can be used from
// other files.
template void readImageParameter<bool>(std::optional<bool>&, PropertyId, const bool&, const PropertiesTransaction&);
template void readImageParameter<std::uint32_t>(std::optional<std::uint32_t>&, PropertyId, const std::uint32_t&,
                                                const PropertiesTransaction&);
template void readImageParameter<double>(std::optional<double>&, PropertyId, const double&,
                                          const PropertiesTransaction&);
template void readImageParameter<std::array<std::uint32_t, 3>>(std::optional<std::array<std::uint32_t, 3>>&,
                                                               PropertyId, const std::array<std::uint32_t, 3>&,
                                                               const PropertiesTransaction&);
template void readImageParameter<std::string>(std::optional<std::string>&, PropertyId, const std::string&,
                                              const PropertiesTransaction&);

// ---- Parameters ----

void CoreImageParameters640::readParameters(const PropertiesTransaction& transaction)
{
    // Without a known frame size, the size becomes zero by zero, which makes isComplete false.
    size = frameSize_.value_or(Size{});
    timestamp = boost::posix_time::microsec_clock::local_time();

    // Assigning NaN makes the optional present, so after this step sensorGain and framerate never
    // keep isComplete false.
    sensorGain = NOT_A_NUMBER;
    if (readable(Ids::SENSOR_TYPE_CURRENT, transaction)) {
        // The gain comes from the C_INT setting through sensorCintToGain, and stays NaN when that
        // value is missing or failed.
        const OptionalResult<SensorCint::Item> cint = valueOf<SensorCint::Item>(Ids::CURRENT_C_INT, transaction);
        if (cint && cint.value().isOk()) {
            sensorGain = sensorCintToGain(cint.value().value());
        }
    }
    sensorTypeAsString = transaction.getPropertyValueAsString(Ids::SENSOR_TYPE_CURRENT);
    readImageParameter(sensorSerialNumber, Ids::BOLOMETER_SERIAL_NUMBER, std::array<std::uint32_t, 3>{}, transaction);

    framerate = NOT_A_NUMBER;
    if (readable(Ids::FRAMERATE_CURRENT, transaction)) {
        // Converted to frames per second through framerateToFps, and left at NaN when the value is
        // missing or failed.
        const OptionalResult<Framerate::Item> rate = valueOf<Framerate::Item>(Ids::FRAMERATE_CURRENT, transaction);
        if (rate && rate.value().isOk()) {
            framerate = framerateToFps(rate.value().value());
        }
    }
    readImageParameter(flipImageHorizontally, Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT, false, transaction);
    readImageParameter(flipImageVertically, Ids::FLIP_IMAGE_VERTICALLY_CURRENT, false, transaction);
    readImageParameter(gfidDac, Ids::CURRENT_GFID_DAC, std::uint32_t{0}, transaction);
    readImageParameter(gskDac, Ids::CURRENT_GSK_DAC, std::uint32_t{0}, transaction);
    readImageParameter(voff1Dac, Ids::CURRENT_VOFF_DAC, std::uint32_t{0}, transaction);
    readImageParameter(sensorIntegration, Ids::CURRENT_T_INT, std::uint32_t{0}, transaction);
    // The 640-class sensors have no interframe or interline setting.
    sensorInterframe = 0;
    sensorInterline = 0;
    readImageParameter(temperatureFpa, Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS, NOT_A_NUMBER, transaction);
    readImageParameter(temperatureShutter, Ids::SHUTTER_TEMPERATURE, NOT_A_NUMBER, transaction);
    readImageParameter(temperatureFpga, Ids::FPGA_BOARD_TEMPERATURE, NOT_A_NUMBER, transaction);

    // An unreadable version becomes an empty list. A missing value leaves the member as it was. A
    // failed read also gives an empty list, and only a successful one gives three numbers.
    if (!readable(Ids::MAIN_FIRMWARE_VERSION, transaction)) {
        firmwareVersion = std::vector<std::uint32_t>();
    } else if (const OptionalResult<Version> version = valueOf<Version>(Ids::MAIN_FIRMWARE_VERSION, transaction)) {
        firmwareVersion = std::vector<std::uint32_t>();
        if (version.value().isOk()) {
            const Version& v = version.value().value();
            *firmwareVersion = {v.major, v.minor, v.patch};
        }
    }
    readImageParameter(coreSerialNumber, Ids::SERIAL_NUMBER_CURRENT, std::string(), transaction);

    // The same three cases as the firmware version, with empty text where the version gives an
    // empty list.
    if (!readable(Ids::ARTICLE_NUMBER_CURRENT, transaction)) {
        coreArticleNumber = std::string();
    } else if (const OptionalResult<ArticleNumber> article =
                   valueOf<ArticleNumber>(Ids::ARTICLE_NUMBER_CURRENT, transaction)) {
        coreArticleNumber = std::string();
        if (article.value().isOk()) {
            const ValueResult<std::string> text = article.value().value().toString();
            if (text.isOk()) {
                coreArticleNumber = text.value();
            }
        }
    }
}

// The sensor type text, the interframe and interline values and the article number take no part in
// the check.
bool CoreImageParameters640::isComplete() const
{
    return size.width > 0 && size.height > 0 && sensorGain && sensorSerialNumber && framerate &&
           flipImageHorizontally && flipImageVertically && gfidDac && gskDac && voff1Dac && sensorIntegration &&
           temperatureFpa && temperatureShutter && temperatureFpga && firmwareVersion && coreSerialNumber;
}

// The pixel buffer is stored as given. The image timestamp is the wall clock at creation, not the
// timestamp member. Any member that is still empty gets the same fallback as readParameters.
std::shared_ptr<qvnlib::CoreImage> CoreImageParameters640::createCoreImage(const std::vector<std::uint16_t>& pixels) const
{
    auto image = std::make_shared<qvnlib::CoreImage>();
    image->data = pixels;
    image->timestamp = millisecondsSinceEpoch();
    image->width = size.width;
    image->height = size.height;
    image->cameraWidth = size.width;
    image->cameraHeight = size.height;
    image->sensorGain = valueOr(sensorGain, NOT_A_NUMBER);
    image->sensorName = sensorTypeAsString;
    image->sensorSerialNumber = valueOr(sensorSerialNumber, std::array<std::uint32_t, 3>{});
    image->sensorFrameRate = valueOr(framerate, NOT_A_NUMBER);
    image->sensorHorizontalFlip = valueOr(flipImageHorizontally, false);
    image->sensorVerticalFlip = valueOr(flipImageVertically, false);
    image->sensorGfid = valueOr(gfidDac, std::uint32_t{0});
    image->sensorGsk = valueOr(gskDac, std::uint32_t{0});
    image->sensorVoff1 = valueOr(voff1Dac, std::uint32_t{0});
    // The 640-class images carry no second VOFF value.
    image->sensorVoff2 = 0;
    image->sensorIntegration = valueOr(sensorIntegration, std::uint32_t{0});
    image->sensorInterframe = valueOr(sensorInterframe, std::uint32_t{0});
    image->sensorInterline = valueOr(sensorInterline, std::uint32_t{0});
    image->fpaTemperature = valueOr(temperatureFpa, NOT_A_NUMBER);
    image->shutterTemperature = valueOr(temperatureShutter, NOT_A_NUMBER);
    image->fpgaTemperature = valueOr(temperatureFpga, NOT_A_NUMBER);
    image->firmwareVersion = valueOr(firmwareVersion, std::vector<std::uint32_t>());
    image->sensorTSensitivity = true;
    image->coreSerialNumber = valueOr(coreSerialNumber, std::string());
    image->coreArticleNumber = valueOr(coreArticleNumber, std::string());
    image->valid = true;
    return image;
}

// Keys appear only for members that hold a value. A timestamp that was never set is a special
// ptime and is written as an empty string.
boost::json::object CoreImageParameters640::toMap() const
{
    boost::json::object map;
    map["size_in_pixels"] = boost::json::object{{"width", static_cast<std::int64_t>(size.width)},
                                                {"height", static_cast<std::int64_t>(size.height)}};
    map["timestamp"] = timestamp.is_special() ? std::string() : boost::posix_time::to_iso_extended_string(timestamp);
    const auto put = [&map](const char* key, const auto& member) {
        if (member) {
            map[key] = *member;
        }
    };
    put("sensor_gain", sensorGain);
    map["sensor_type_as_string"] = sensorTypeAsString;
    if (sensorSerialNumber) {
        map["sensor_serial_number"] = boost::json::array(sensorSerialNumber->begin(), sensorSerialNumber->end());
    }
    put("framerate", framerate);
    put("flip_image_horizontally", flipImageHorizontally);
    put("flip_image_vertically", flipImageVertically);
    put("gfid_dac", gfidDac);
    put("gsk_dac", gskDac);
    put("voff1_dac", voff1Dac);
    put("sensor_integration", sensorIntegration);
    put("sensor_interframe", sensorInterframe);
    put("sensor_interline", sensorInterline);
    put("temperature_fpa", temperatureFpa);
    put("temperature_shutter", temperatureShutter);
    put("temperature_fpga", temperatureFpga);
    if (firmwareVersion) {
        map["firmware_version"] = boost::json::array(firmwareVersion->begin(), firmwareVersion->end());
    }
    put("core_serial_number", coreSerialNumber);
    put("core_article_number", coreArticleNumber);
    return map;
}

// ---- Capture ----

ValueResult<std::uint32_t> captureFrame640(const Properties::ConnectionExclusiveTransaction& transaction,
                                           std::uint8_t count, const CaptureTrigger640& trigger,
                                           const ProgressController& cancel)
{
    using Result = ValueResult<std::uint32_t>;
    // The eight-bit count is widened to one 32-bit word, because the register is written as words.
    const std::uint32_t word = count;
    // The order matters: the count goes out first, then the trigger fires, and only after that is
    // the frame address read back.
    const VoidResult written =
        transaction.writeDataSimpleAndWait<std::uint32_t>(std::span<const std::uint32_t>(&word, 1),
                                                          CAPTURE_COUNT_ADDRESS_640);
    if (!written.isOk()) {
        return Result::createError(CAPTURE_FAILED, format("count write: {}", written.getDetail()));
    }
    const VoidResult fired = trigger(cancel);
    if (!fired.isOk()) {
        return Result::createError(CAPTURE_FAILED, format("trigger: {}", fired.getDetail()));
    }
    const ValueResult<std::vector<std::uint32_t>> address =
        transaction.readDataSimpleAndWait<std::uint32_t>(CAPTURE_ADDRESS_ADDRESS_640, 1);
    if (!address.isOk()) {
        return Result::createError(CAPTURE_FAILED, format("address read: {}", address.getDetail()));
    }
    // A successful read that returned no word is refused, so front() below always has an element.
    if (address.value().size() != 1) {
        return Result::createError(CAPTURE_FAILED, "address read: no word");
    }
    return address.value().front();
}

ValueResult<CoreImages> captureImagesFromMemory640(const Properties::ConnectionExclusiveTransaction& transaction,
                                                   std::uint8_t count, std::uint32_t address,
                                                   const IImageParameters& parameters, ProgressController progress)
{
    const Size& size = parameters.getSize();
    // Multiplied in 64 bits so that the width times the height cannot overflow. For example, 640
    // by 480 gives 307200 pixels and 614400 bytes per frame.
    const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
    const std::uint32_t frameBytes = static_cast<std::uint32_t>(2 * pixels);
    // The subtask's total is the byte count of all frames, so progress advances across the whole
    // capture rather than per frame.
    const ProgressController task =
        progress.createSubTask(CAPTURE_TASK, static_cast<int>(std::uint64_t{count} * frameBytes), false);
    CoreImages images;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Frames lie back to back; the address arithmetic wraps in 32 bits like the core's.
        const std::uint32_t frameAddress = address + i * frameBytes;
        ValueResult<std::vector<std::uint16_t>> frame =
            transaction.readDataWithProgressAndWait<std::uint16_t>(frameAddress, pixels, task);
        if (!frame.isOk()) {
            task.setText(CAPTURE_FAILED);
            return ValueResult<CoreImages>::createError(CAPTURE_FAILED,
                                                        format("frame {} read: {}", i + 1, frame.getDetail()));
        }
        // Every frame gets the same parameters, read once before the capture.
        images.push_back(parameters.createCoreImage(frame.value()));
    }
    return images;
}

ValueResult<CoreImages> captureImages640(const Properties::ConnectionExclusiveTransaction& transaction, int count,
                                         IImageParameters& parameters, const CaptureTrigger640& trigger,
                                         ProgressController progress)
{
    using Result = ValueResult<CoreImages>;
    // The core keeps the count in eight bits: a count it cannot hold would record other frames than
    // asked for, so it is refused before anything is read or written.
    if (count < 1 || count > MAX_CAPTURE_COUNT_640) {
        // The parent progress shows the failure because no subtask exists yet.
        progress.setText(CAPTURE_FAILED);
        return Result::createError(CAPTURE_FAILED,
                                   format("frame count: {} (allowed 1 to {})", count, MAX_CAPTURE_COUNT_640));
    }
    const PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    // The capture is refused only when the freeze value is known, successful and set. A missing or
    // failed freeze value lets a capture of several frames proceed.
    const OptionalResult<bool> frozen = properties.getValue<bool>(Ids::IMAGE_FREEZE);
    if (frozen && frozen.value().isOk() && frozen.value().value() && count != 1) {
        const std::string message = "Single frozen image capture is only allowed";
        progress.setText(message);
        return Result::createError(message, "");
    }
    // The parameters are read before the trigger, so every image carries the settings as they were
    // when the capture was requested.
    const ProgressController task = progress.createSubTask(CAPTURE_TASK, false);
    parameters.readParameters(properties);
    if (!parameters.isComplete()) {
        const std::string message = "Read parameters error!";
        task.setText(message);
        return Result::createError(message, "core image parameters not complete");
    }
    // The range check above keeps this narrowing exact.
    const auto frames = static_cast<std::uint8_t>(count);
    const ValueResult<std::uint32_t> address = captureFrame640(transaction, frames, trigger, task);
    if (!address.isOk()) {
        task.setText(address.getMessage());
        return errorAs<CoreImages>(address);
    }
    // The parent progress is passed on here, so the frame reads open their own byte-counted
    // subtask.
    return captureImagesFromMemory640(transaction, frames, address.value(), parameters, progress);
}

} // namespace core
