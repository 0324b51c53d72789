#pragma once
// Image capture of the 640-class cores: the core records a number of frames into its own memory when
// told to, and the frames are read back over RUDE together with the sensor settings, temperatures and
// identity that held when they were taken. One sequence serves both 640-class property sets.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/json/object.hpp>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/properties/properties.h"
#include "core/types/enumerations.h"
#include "core/types/image_data.h"
#include "qvnlib/core_image.h"

namespace core {

using CoreImages = std::vector<std::shared_ptr<qvnlib::CoreImage>>;

// What each captured frame carries besides its pixels, gathered once per capture.
class IImageParameters {
public:
    virtual ~IImageParameters() = default;
    // The frame size is known and every value an image must carry was obtained.
    virtual bool isComplete() const = 0;
    virtual const Size& getSize() const = 0;
    virtual void readParameters(const Properties::PropertiesTransaction& transaction) = 0;
    // A new valid image of the pixels, stamped with the moment it is made.
    virtual std::shared_ptr<qvnlib::CoreImage> createCoreImage(const std::vector<std::uint16_t>& pixels) const = 0;
    // The parameters as JSON; a value never obtained is left out.
    virtual boost::json::object toMap() const = 0;
};

// The parameters of a 640-class core with the frame size its property set keeps for the device type.
// A property that cannot be read leaves a WARNING line and a default; only the values isComplete
// checks can stop a capture.
class CoreImageParameters640 : public IImageParameters {
public:
    explicit CoreImageParameters640(std::optional<Size> frameSize) : frameSize_(frameSize) {}

    bool isComplete() const override;
    const Size& getSize() const override { return size; }
    void readParameters(const Properties::PropertiesTransaction& transaction) override;
    std::shared_ptr<qvnlib::CoreImage> createCoreImage(const std::vector<std::uint16_t>& pixels) const override;
    boost::json::object toMap() const override;

    Size size;
    boost::posix_time::ptime timestamp;
    std::optional<double> sensorGain;
    std::string sensorTypeAsString;
    std::optional<std::array<std::uint32_t, 3>> sensorSerialNumber;
    std::optional<double> framerate;
    std::optional<bool> flipImageHorizontally;
    std::optional<bool> flipImageVertically;
    std::optional<std::uint32_t> gfidDac;
    std::optional<std::uint32_t> gskDac;
    std::optional<std::uint32_t> voff1Dac;
    std::optional<std::uint32_t> sensorIntegration;
    std::optional<std::uint32_t> sensorInterframe;
    std::optional<std::uint32_t> sensorInterline;
    std::optional<double> temperatureFpa;
    std::optional<double> temperatureShutter;
    std::optional<double> temperatureFpga;
    std::optional<std::vector<std::uint32_t>> firmwareVersion;
    std::optional<std::string> coreSerialNumber;
    std::optional<std::string> coreArticleNumber;

private:
    std::optional<Size> frameSize_;
};

// The parameters for the property set P (a 640-class set with getFrameSize()).
template <typename P>
class CoreImageParametersVaz : public CoreImageParameters640 {
public:
    explicit CoreImageParametersVaz(const P& propertySet) : CoreImageParameters640(propertySet.getFrameSize()) {}
};

// The member reader of the parameters: not readable gives a WARNING line ("property not readable:"
// and the name) and the default; a value read is taken, a failed read gives the default, and no value
// even after a forced read leaves the member as it was.
template <typename T>
void readImageParameter(std::optional<T>& member, PropertyId id, const T& fallback,
                        const Properties::PropertiesTransaction& transaction);

// The registers of a capture: the frame count written, the address of the first frame read back.
inline constexpr std::uint32_t CAPTURE_COUNT_ADDRESS_640 = 0x700;
inline constexpr std::uint32_t CAPTURE_ADDRESS_ADDRESS_640 = 0x704;
inline constexpr int MAX_CAPTURE_COUNT_640 = 255;

// Fires FRAME_CAPTURE_START and waits for the core to finish recording, or for a cancel of `cancel`.
using CaptureTrigger640 = std::function<VoidResult(const ProgressController& cancel)>;

// Writes the count to 0x700, fires the trigger and reads the address of the first frame at 0x704.
ValueResult<std::uint32_t> captureFrame640(const Properties::ConnectionExclusiveTransaction& transaction,
                                           std::uint8_t count, const CaptureTrigger640& trigger,
                                           const ProgressController& cancel = {});

// Reads `count` frames of the parameters' size lying one after another from `address`.
ValueResult<CoreImages> captureImagesFromMemory640(const Properties::ConnectionExclusiveTransaction& transaction,
                                                   std::uint8_t count, std::uint32_t address,
                                                   const IImageParameters& parameters, ProgressController progress);

// The whole capture: the count check (1 to 255, refused before the core is touched), the image-freeze
// rule, the parameters, the recording and the frames in order.
ValueResult<CoreImages> captureImages640(const Properties::ConnectionExclusiveTransaction& transaction, int count,
                                         IImageParameters& parameters, const CaptureTrigger640& trigger,
                                         ProgressController progress);

} // namespace core
