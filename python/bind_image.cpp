/*
 * Wraps a shared core image for Python: pixel data, size, timestamp, sensor details and three
 * temperatures. Save and load go through the qvnlib image-file functions and turn any result other
 * than IMAGE_FILE_OK into a runtime_error. Pickling writes thirteen fields in a fixed order
 * through stateOf and reads them back through imageFromState.
 */
#include <stdexcept>

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include "core/base/format.h"
#include "core/base/standard_errors.h"
#include "python/core_text.h"
#include "python/image.h"
#include "python/path_argument.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"
#include "qvnlib/image_files.h"

namespace python {

namespace py = pybind11;

namespace {

// "<Image: 640 x 480>"
std::string describeImage(const Image& image)
{
    return core::format("<Image: {} x {}>", image.width(), image.height());
}

py::tuple stateOf(const Image& image)
{
    // This order is the contract with imageFromState. A field added here needs the same position
    // there and a new count in its checkStateSize call.
    return resultTuple(image.data(), image.width(), image.height(), image.getTimestamp(),
                       textFromCore(image.getSensorName()), textFromCore(image.getSensorSerial()),
                       image.getSensorSerialNumber(), image.getSensorFrameRate(), image.getSensorHorizontalFlip(),
                       image.getSensorVerticalFlip(), image.getFpaTemperature(), image.getShutterTemperature(),
                       image.getFpgaTemperature());
}

// The fields the state does not hold keep the defaults of a new image.
Image imageFromState(const py::tuple& state)
{
    // Only a tuple of exactly thirteen items is accepted.
    checkStateSize(state, {13});
    // A new CoreImage is filled, so the unpickled Image shares no storage with any other image.
    auto image = std::make_shared<qvnlib::CoreImage>();
    image->data = state[0].cast<std::vector<std::uint16_t>>();
    image->width = state[1].cast<std::uint32_t>();
    image->height = state[2].cast<std::uint32_t>();
    image->timestamp = state[3].cast<std::uint64_t>();
    image->sensorName = state[4].cast<std::string>();
    image->sensorSerial = state[5].cast<std::string>();
    image->sensorSerialNumber = state[6].cast<std::array<std::uint32_t, 3>>();
    image->sensorFrameRate = state[7].cast<double>();
    image->sensorHorizontalFlip = state[8].cast<bool>();
    image->sensorVerticalFlip = state[9].cast<bool>();
    image->fpaTemperature = state[10].cast<double>();
    image->shutterTemperature = state[11].cast<double>();
    image->fpgaTemperature = state[12].cast<double>();
    return Image(image);
}

} // namespace

std::uint16_t Image::getPixelValue(const PixelCoordinates& coordinates) const
{
    // The index is computed as a 64-bit value from the coordinates and the image width.
    const std::uint64_t index = coordinates.getPixelCoordinates().toIndex(image_->width);
    // The bound is the real length of data rather than width times height, so an index past the
    // stored values raises instead of reading beyond the vector.
    if (index >= image_->data.size()) {
        core::throwInvalidVectorSubscript();
    }
    return image_->data[index];
}

void Image::save(const std::filesystem::path& path) const
{
    // The specific failure code is dropped; Python sees only "Save failed".
    if (qvnlib::saveImage(path.string(), *image_) != qvnlib::IMAGE_FILE_OK) {
        throw std::runtime_error("Save failed");
    }
}

Image Image::load(const std::filesystem::path& path)
{
    // On failure the partly loaded image is discarded with the exception, so no Image is returned
    // from a failed load.
    auto image = std::make_shared<qvnlib::CoreImage>();
    if (qvnlib::loadImage(path.string(), *image) != qvnlib::IMAGE_FILE_OK) {
        throw std::runtime_error("Load failed");
    }
    return Image(image);
}

void Image::registerWrapper(const py::module_& module)
{
    // save and load take the raw Python object and pass it through pathArgument before the C++
    // call, so the conversion to a filesystem path happens in one place.
    registerTypeOnce<Image>("Image", [&module] {
        py::class_<Image>(module, "Image")
            .def("getData", [](const Image& self) { return resultList(self.data()); })
            .def(
                "save", [](const Image& self, const py::object& path) { self.save(pathArgument(path)); },
                py::arg("path"))
            .def_static(
                "load", [](const py::object& path) { return Image::load(pathArgument(path)); }, py::arg("path"))
            .def("getWidth", &Image::width)
            .def("getHeight", &Image::height)
            .def("getPixelValue", &Image::getPixelValue, py::arg("pixel coordinates"))
            .def("__repr__", &describeImage)
            .def("__str__", &describeImage)
            .def("getTimestamp", &Image::getTimestamp)
            .def("getSensorName", [](const Image& self) { return textFromCore(self.getSensorName()); })
            .def("getSensorSerial", [](const Image& self) { return textFromCore(self.getSensorSerial()); })
            .def("getSensorSerialNumber", [](const Image& self) { return converted(self.getSensorSerialNumber()); })
            .def("getSensorFrameRate", &Image::getSensorFrameRate)
            .def("getSensorHorizontalFlip", &Image::getSensorHorizontalFlip)
            .def("getSensorVerticalFlip", &Image::getSensorVerticalFlip)
            .def("getFpaTemperature", &Image::getFpaTemperature)
            .def("getShutterTemperature", &Image::getShutterTemperature)
            .def("getFpgaTemperature", &Image::getFpgaTemperature)
            .def(py::pickle(&stateOf, &imageFromState));
    });
}

} // namespace python
