#include <string>
#include <utility>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/standard_errors.h"
#include "python/enum_class.h"
#include "python/image_data.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "qvnlib/image_data_values.h"

namespace python {

namespace py = pybind11;

namespace {

constexpr core::Size DEFAULT_FRAME_SIZE{640, 480};

// "<ImageData: 640 x 480 PRE_IGC>"
std::string describeImageData(const ImageData& imageData)
{
    return core::format("<ImageData: {} x {} {}>", imageData.width(), imageData.height(),
                        core::identifierOf(ImageDataType::nameTable, imageData.getDataType()));
}

} // namespace

ImageData::ImageData(const core::ImageData& imageData) : ImageData(imageData, DEFAULT_FRAME_SIZE) {}

ImageData::ImageData(const core::ImageData& imageData, core::Size size) : imageData_(imageData), size_(size)
{
    checkResult(qvnlib::widenImageData(imageData_, size_, values_));
}

std::uint32_t ImageData::getPixelValue(const PixelCoordinates& coordinates) const
{
    const std::uint64_t index = coordinates.getPixelCoordinates().toIndex(size_.width);
    if (index >= values_.size()) {
        core::throwInvalidVectorSubscript();
    }
    return values_[index];
}

void ImageData::registerWrapper(const py::module_& module)
{
    registerEnum<ImageDataType>(module, "ImageDataType");
    registerTypeOnce<ImageData>("ImageData", [&module] {
        py::class_<ImageData>(module, "ImageData")
            .def("getDataType", &ImageData::getDataType)
            .def("getData", &ImageData::data)
            .def("getWidth", &ImageData::width)
            .def("getHeight", &ImageData::height)
            .def("getPixelValue", &ImageData::getPixelValue, py::arg("pixel coordinates"))
            .def("__repr__", &describeImageData)
            .def("__str__", &describeImageData)
            .def(py::pickle(
                [](const ImageData& self) {
                    return py::make_tuple(self.getDataType(), self.imageData().bytes, self.width(), self.height());
                },
                [](const py::tuple& state) {
                    checkStateSize(state, {2, 4});
                    core::ImageData imageData{state[0].cast<core::ImageData::Type>(),
                                              state[1].cast<std::vector<std::uint8_t>>()};
                    if (state.size() == 2) {
                        return ImageData(imageData);
                    }
                    const auto width = state[2].cast<std::int32_t>();
                    const auto height = state[3].cast<std::int32_t>();
                    return ImageData(imageData,
                                     core::Size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)});
                }));
    });
}

} // namespace python
