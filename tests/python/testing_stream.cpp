// The streaming part of the test-only module: a StreamBench stands in for a connected core, with a
// property set holding the plug-in kind and the video format, a link that can hand out a recording
// video stream, and a capture procedure that makes small images. Its managers are core managers
// whose active model is the bench. Also registers the packet and address-range classes, which the
// public module leaves out.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/connection/data_link_interface.h"
#include "core/connection/stream_interface.h"
#include "core/types/device_types.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"
#include "python/address_range.h"
#include "python/core_manager.h"
#include "python/instance_guard.h"
#include "python/rude_packet.h"
#include "python/stream_model.h"
#include "support/test_properties.h"

namespace py = pybind11;

namespace {

using core::VoidResult;
using Ids = core::PropertyIds;
using testing_support::Status;
using testing_support::statusForAll;

// A stream that records how it is used and hands out the frame the test gives it.
class RecordingStream : public core::IStream {
public:
    // Each open adds to the count, remembers the requested type for later frames and marks the
    // stream running. It never fails, so a second open only raises `opens` to 2.
    VoidResult open(core::ImageData::Type type) override
    {
        ++opens;
        type_ = type;
        running = true;
        return VoidResult::createOk();
    }
    VoidResult close() override
    {
        // When failClose is set, close fails and `running` stays true, so StreamingLink keeps
        // handing out this same stream instead of a fresh one.
        if (failClose) {
            return VoidResult::createError("Close failed!", "");
        }
        running = false;
        return VoidResult::createOk();
    }
    void setModuleDirectory(const std::string& directory) override { moduleDirectory = directory; }
    bool isRunning() override { return running; }
    VoidResult getFrame(core::ImageData& frame) override
    {
        // Frames fail before open and after a successful close. Otherwise a frame carries the type
        // given to open and the bytes from setFrame, for example PRE_IGC with {1, 2}.
        if (!running) {
            return VoidResult::createError("Stream is not running!", "");
        }
        frame.type = type_;
        frame.bytes = bytes;
        return VoidResult::createOk();
    }
    core::Size getSize() override { return size; }

    // Public so the bench and its Python bindings can read and set them directly; size stays {0,
    // 0} until setFrame runs.
    int opens = 0;
    bool running = false;
    bool failClose = false;
    std::string moduleDirectory;
    std::vector<std::uint8_t> bytes;
    core::Size size{0, 0};
    core::ImageData::Type type_ = core::ImageData::PRE_IGC;
};

// A link that carries no bytes; only its stream matters here.
class QuietLink : public core::connection::IDataLinkInterface {
public:
    bool isOpen() override { return true; }
    void disconnect() override {}
    std::uint64_t maxPacketSize() override { return 263; }
    // Every read on this link fails with "No response", while every write succeeds and goes
    // nowhere.
    VoidResult read(std::span<std::uint8_t>, const std::chrono::nanoseconds&) override
    {
        return VoidResult::createError("No response", "");
    }
    VoidResult write(std::span<const std::uint8_t>, const std::chrono::nanoseconds&) override
    {
        return VoidResult::createOk();
    }
    void dropPendingData() override {}
    bool hasConnectionError() override { return false; }
};

// Hands out a new stream whenever none is live, as the plug-in links do.
class StreamingLink : public QuietLink, public core::IStreamSource {
public:
    // A new stream is made only when none exists or the last one is not running. The first call
    // makes stream one (streamsHanded 1); after open, calls return that same stream; after a
    // successful close, the next call makes stream two.
    core::ValueResult<std::shared_ptr<core::IStream>> getStream() override
    {
        if (!current || !current->running) {
            current = std::make_shared<RecordingStream>();
            ++streamsHanded;
        }
        return std::shared_ptr<core::IStream>(current);
    }
    // Never creates a stream: before the first getStream this returns the empty `current`.
    core::ValueResult<std::shared_ptr<core::IStream>> getCurrentStream() override
    {
        return std::shared_ptr<core::IStream>(current);
    }

    // Owned here as well, so the stream outlives the caller's copy and the bench can inspect it
    // after use.
    std::shared_ptr<RecordingStream> current;
    int streamsHanded = 0;
};

struct BenchState {
    std::optional<core::Plugin::Item> plugin;
    bool failVideoFormatWrite = false;
    std::vector<int> videoFormatWrites;
    std::vector<int> captureCounts;
    // Caps how many images one capture returns; setFramesAvailable changes it.
    int framesAvailable = 255;
};

class StreamBench {
public:
    // The model string picks the view's kind, and any other string throws std::invalid_argument,
    // which pybind11 raises in Python as ValueError. With streamSource false the view's link is a
    // QuietLink, so streamingLink_ never hands out a stream and every stream accessor of the bench
    // throws.
    StreamBench(const std::string& model, bool streamSource)
    {
        if (model == "DOD640") {
            view_.kind = python::StreamModelKind::DOD640;
        } else if (model == "RED640A2") {
            view_.kind = python::StreamModelKind::RED640A2;
        } else if (model == "ZOZ1280") {
            view_.kind = python::StreamModelKind::ZOZ1280;
        } else {
            throw std::invalid_argument("unknown model " + model);
        }
        const std::shared_ptr<core::connection::IDataLinkInterface> link =
            streamSource ? std::shared_ptr<core::connection::IDataLinkInterface>(streamingLink_)
                         : std::make_shared<QuietLink>();
        // The lambdas capture this copy of the shared pointer, so they keep the state alive and
        // see every later change the bindings make, even in managers made before the change.
        auto state = state_;
        properties_->addValueAdapter(
            std::make_shared<core::PropertyValue<core::Plugin::Item>>(Ids::PLUGIN_TYPE),
            std::make_shared<testing_support::TestAdapter<core::Plugin::Item>>(
                Ids::PLUGIN_TYPE, statusForAll(Status::READ), properties_->taskCreator(),
                core::connection::AddressRanges(),
                [state](core::connection::IDeviceInterface*) {
                    // Until setPlugin is called, reading the plug-in kind fails with "No
                    // response".
                    return state->plugin ? core::ValueResult<core::Plugin::Item>(*state->plugin)
                                         : core::ValueResult<core::Plugin::Item>::createError("No response", "");
                },
                nullptr));
        properties_->addValueAdapter(
            std::make_shared<core::PropertyValue<core::VideoFormat::Item>>(Ids::VIDEO_FORMAT_CURRENT),
            std::make_shared<testing_support::TestAdapter<core::VideoFormat::Item>>(
                Ids::VIDEO_FORMAT_CURRENT, statusForAll(Status::READ_WRITE), properties_->taskCreator(),
                core::connection::AddressRanges(),
                [](core::connection::IDeviceInterface*) {
                    // Reads always give PRE_IGC whatever was written; writes are only recorded, so
                    // tests check videoFormatWrites rather than read the format back.
                    return core::ValueResult<core::VideoFormat::Item>(core::VideoFormat::PRE_IGC);
                },
                [state](core::connection::IDeviceInterface*, const core::VideoFormat::Item& format) {
                    // No binding clears this flag, so once failVideoFormatWrite has been called
                    // every later write on this bench fails.
                    if (state->failVideoFormatWrite) {
                        return VoidResult::createError("Write failed!", "wrong address");
                    }
                    state->videoFormatWrites.push_back(format);
                    return VoidResult::createOk();
                }));
        properties_->connect(core::DeviceTypeDod640::USER);
        view_.properties = properties_;
        // The lambda holds the link, so every call returns the same link and its stream history.
        view_.link = [link] { return link; };
        // For ZOZ1280 no capture procedure is set, so that model's view has none.
        if (view_.kind != python::StreamModelKind::ZOZ1280) {
            view_.capture = [state](const core::Properties::ConnectionExclusiveTransaction&, int count,
                                    core::ProgressController) {
                // Each requested count is recorded before any image is made, even a count that
                // yields no images.
                state->captureCounts.push_back(count);
                std::vector<std::shared_ptr<qvnlib::CoreImage>> images;
                // A capture makes min(count, framesAvailable) images of 2 by 1 pixels holding i
                // and 1000 + i. For example, count 3 with framesAvailable 2 gives two images, {0,
                // 1000} and {1, 1001}. A count of zero or below gives none.
                for (int i = 0; i < std::min(count, state->framesAvailable); ++i) {
                    auto image = std::make_shared<qvnlib::CoreImage>();
                    image->width = 2;
                    image->height = 1;
                    image->data = {static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(1000 + i)};
                    images.push_back(std::move(image));
                }
                return python::StreamModel::CapturedImages(std::move(images));
            };
        }
    }

    // Each call makes a new manager from a copy of the view as it is now, and the copy reaches the
    // same link and state through the shared pointers its lambdas hold.
    std::unique_ptr<python::CoreManager> manager() const
    {
        auto manager = std::make_unique<python::CoreManager>();
        const python::StreamModel view = view_;
        manager->setStreamModelSource([view] { return view; });
        return manager;
    }

    // This throws std::runtime_error, which Python sees as RuntimeError, until the link has handed
    // out a stream. It returns only the latest stream, so the counters of an earlier, closed
    // stream can no longer be read.
    RecordingStream& stream() const
    {
        if (!streamingLink_->current) {
            throw std::runtime_error("no stream was handed out");
        }
        return *streamingLink_->current;
    }

    // Public so the binding lambdas in defineStreamTesting can reach the state and the link
    // directly.
    std::shared_ptr<BenchState> state_ = std::make_shared<BenchState>();
    std::shared_ptr<StreamingLink> streamingLink_ = std::make_shared<StreamingLink>();

private:
    std::shared_ptr<testing_support::TestProperties> properties_ =
        testing_support::TestProperties::create(std::make_shared<testing_support::MemoryDevice>());
    python::StreamModel view_;
};

} // namespace

void defineStreamTesting(py::module_& module)
{
    // Local to this module, so it never meets the public module's own CoreManager class.
    py::class_<python::CoreManager> managerClass(module, "StreamManager", py::module_local());
    python::CoreManager::defineStreamMethods(managerClass);

    py::class_<StreamBench>(module, "StreamBench")
        .def(py::init<const std::string&, bool>(), py::arg("model") = "DOD640", py::arg("streamSource") = true)
        .def("manager", &StreamBench::manager)
        .def("setPlugin", [](StreamBench& self, core::Plugin::Item plugin) { self.state_->plugin = plugin; })
        .def("failVideoFormatWrite", [](StreamBench& self) { self.state_->failVideoFormatWrite = true; })
        .def("videoFormatWrites", [](const StreamBench& self) { return self.state_->videoFormatWrites; })
        .def("captureCounts", [](const StreamBench& self) { return self.state_->captureCounts; })
        .def("setFramesAvailable", [](StreamBench& self, int count) { self.state_->framesAvailable = count; })
        .def("streamsHanded", [](const StreamBench& self) { return self.streamingLink_->streamsHanded; })
        .def("opens", [](const StreamBench& self) { return self.stream().opens; })
        .def("openedType", [](const StreamBench& self) { return static_cast<int>(self.stream().type_); })
        .def("running", [](const StreamBench& self) { return self.stream().running; })
        .def("moduleDirectory", [](const StreamBench& self) { return self.stream().moduleDirectory; })
        .def("failClose", [](const StreamBench& self, bool fail) { self.stream().failClose = fail; })
        .def("setFrame", [](const StreamBench& self, const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                            std::uint32_t height) {
            // Needs a stream handed out first, since stream() throws otherwise; the size is set
            // independently of the bytes' length.
            self.stream().bytes = bytes;
            self.stream().size = core::Size{width, height};
        });

    // A manager whose active model is a freshly made, unconnected model set ("DOD640", "RED640A2",
    // "ZOZ1280"), seen through the same view the target's variant gives.
    module.def("managerOfModel", [](const std::string& model) {
        // DIRECT mode with a null device gives a model set that is not connected to anything.
        const auto mode = core::Properties::Mode::DIRECT;
        python::ActiveModel active;
        if (model == "DOD640") {
            active = core::PropertiesDod640::create(mode, nullptr);
        } else if (model == "RED640A2") {
            active = core::PropertiesRed640A2::create(mode, nullptr);
        } else if (model == "ZOZ1280") {
            active = core::PropertiesZoz1280::create(mode, nullptr, nullptr);
        } else {
            throw std::invalid_argument("unknown model " + model);
        }
        auto manager = std::make_unique<python::CoreManager>();
        // The view is rebuilt from the same model set on each call, so the manager always sees
        // that set's current state.
        manager->setStreamModelSource([active] { return python::streamModelOf(active); });
        return manager;
    });

    python::RUDEPacket::registerWrapper(module);
    python::AddressRange::registerWrapper(module);
    // Further registrations into any module, for the tests of a repeated registration.
    module.def("registerRudePacket", [](const py::module_& target) { python::RUDEPacket::registerWrapper(target); });
    module.def("registerAddressRange", [](const py::module_& target) { python::AddressRange::registerWrapper(target); });
    // An addressRange object, built as given: Python itself has no way to make one.
    module.def("makeAddressRange", [](std::uint32_t first, std::uint32_t last) {
        return python::AddressRange(core::connection::AddressRange{first, last});
    });
}
