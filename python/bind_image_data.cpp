/*
 * Wraps a core ImageData (a type tag plus raw bytes) together with a frame size. At construction
 * it makes a widened copy of the values with qvnlib::widenImageData, and all pixel reads use that
 * copy. Pickling stores the type, raw bytes, width and height. A two-item state without a size is
 * also accepted and restored at 640 x 480.
 */
#include <string>
#include <utility>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/standard_errors.h"
#include "python/enum_class.h"
#include "python/image_data.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"
#include "qvnlib/image_data_values.h"

namespace python {

namespace py = pybind11;

namespace {

// Frame size used by the single-argument constructor and by two-item pickled states.
constexpr core::Size DEFAULT_FRAME_SIZE{640, 480};

// "<ImageData: 640 x 480 PRE_IGC>"
std::string describeImageData(const ImageData& imageData)
{
    return core::format("<ImageData: {} x {} {}>", imageData.width(), imageData.height(),
                        core::identifierOf(ImageDataType::nameTable, imageData.getDataType()));
}

} // namespace

// Delegates with the 640 x 480 default, so widening always runs with a size.
ImageData::ImageData(const core::ImageData& imageData) : ImageData(imageData, DEFAULT_FRAME_SIZE) {}

ImageData::ImageData(const core::ImageData& imageData, core::Size size) : imageData_(imageData), size_(size)
{
    // Widening happens once, here. If it fails, checkResult raises and no ImageData with
    // mismatched values is created.
    checkResult(qvnlib::widenImageData(imageData_, size_, values_));
}

std::uint32_t ImageData::getPixelValue(const PixelCoordinates& coordinates) const
{
    // The index uses the frame width in size_ and is checked against the widened values, not
    // against the raw bytes.
    const std::uint64_t index = coordinates.getPixelCoordinates().toIndex(size_.width);
    if (index >= values_.size()) {
        core::throwInvalidVectorSubscript();
    }
    return values_[index];
}

void ImageData::registerWrapper(const py::module_& module)
{
    // The enum is registered before the class so that getDataType and the pickled state can
    // convert ImageDataType values.
    registerEnum<ImageDataType>(module, "ImageDataType");
    registerTypeOnce<ImageData>("ImageData", [&module] {
        py::class_<ImageData>(module, "ImageData")
            .def("getDataType", &ImageData::getDataType)
            .def("getData", [](const ImageData& self) { return resultList(self.data()); })
            .def("getWidth", &ImageData::width)
            .def("getHeight", &ImageData::height)
            .def("getPixelValue", &ImageData::getPixelValue, py::arg("pixel coordinates"))
            .def("__repr__", &describeImageData)
            .def("__str__", &describeImageData)
            .def(py::pickle(
                [](const ImageData& self) {
                    // The raw bytes are stored rather than the widened values; unpickling widens
                    // them again through the constructor.
                    return resultTuple(self.getDataType(), self.imageData().bytes, self.width(), self.height());
                },
                [](const py::tuple& state) {
                    // Accepts the current four-item form or the older two-item form without a
                    // size.
                    checkStateSize(state, {2, 4});
                    const auto type = state[0].cast<core::ImageData::Type>();
                    core::Size size = DEFAULT_FRAME_SIZE;
                    if (state.size() == 4) {
                        // Width and height are read as signed 32-bit values and reinterpreted as
                        // unsigned, so -1 becomes 4294967295 before the size checks see it.
                        size = core::Size{static_cast<std::uint32_t>(state[2].cast<std::int32_t>()),
                                          static_cast<std::uint32_t>(state[3].cast<std::int32_t>())};
                    }
                    // The bytes convert from any sequence but str and bytes; its length is checked
                    // against the size before a byte of it is copied.
                    const py::object bytes = state[1];
                    // The length check runs only for generic sequences; for other objects the cast
                    // on the return line decides whether the state is usable.
                    if (py::isinstance<py::sequence>(bytes) && !py::isinstance<py::bytes>(bytes) &&
                        !py::isinstance<py::str>(bytes)) {
                        checkResult(qvnlib::checkImageData(type, py::len(bytes), size));
                    }
                    // The constructor widens the bytes and checks the result again through
                    // checkResult.
                    return ImageData(core::ImageData{type, bytes.cast<std::vector<std::uint8_t>>()}, size);
                }));
    });
}

} // namespace python
