// The test-only module `zirude_testing`: reaches the registration guard, the result translation and
// the property type map, which the public module uses but does not expose. Its PropertyBench is an
// in-memory property set with one property per registered value type, read and written through the
// type map's entries as the core manager will.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/result.h"
#include "core/base/time_source.h"
#include "core/types/article_number.h"
#include "core/types/device_types.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/preset_id.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"
#include "core/types/version.h"
#include "core/connection/data_link_uart.h"
#include "core/connection/serial_port_info.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "python/core_manager.h"
#include "python/core_manager_map_rebuild.h"
#include "python/core_text.h"
#include "python/instance_guard.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/palette.h"
#include "core/models/common640/model_holders_640.h"
#include "sim/model_by_name.h"
#include "sim/preset_table_640.h"
#include "sim/presets_zoz1280.h"
#include "sim/update_scripts.h"
#include "sim/simulated_core.h"
#include "support/forwarding_link.h"
#include "support/sim_core_runner.h"
#include "support/test_properties.h"
#include "core/types/enumerations.h"
#include "python/enum_class.h"
#include "python/frame_with_delay.h"
#include "python/registration.h"

namespace py = pybind11;

namespace python {

class CoreManagerTestAccess {
public:
    static void registerPropertyReturnTypes(const py::module_& module) { CoreManager::registerPropertyReturnTypes(module); }
    static const CoreManager::TypeMap& typeMap() { return CoreManager::getTypeMap(); }
    static const CoreManager::PropertyTypeData& entry(core::PropertyId id, const CoreManager::Transaction& transaction)
    {
        return CoreManager::entryOf(id, transaction);
    }
    static CoreManager::Write prepareWrite(const CoreManager::PropertyTypeData& entry, const py::object& value)
    {
        return CoreManager::prepareWrite(entry, value);
    }
    static CoreManager::ConfirmedWrite prepareConfirmedWrite(const CoreManager::PropertyTypeData& entry,
                                                             const py::object& value)
    {
        return CoreManager::prepareConfirmedWrite(entry, value);
    }
    static void collectVisibleProperties(core::Properties& properties, std::vector<std::string>& names,
                                         std::map<std::string, core::PropertyId>& ids)
    {
        CoreManager::collectVisibleProperties(properties, names, ids);
    }

    // The port scan over the given ports instead of the machine's.
    static void scanUartPorts(CoreManager& manager, const std::vector<std::string>& ports)
    {
        std::vector<core::connection::SerialPortInfo> infos;
        for (const std::string& port : ports) {
            infos.push_back(core::connection::getSerialPortInfo(port));
        }
        manager.scanUartPorts(infos);
    }

    // Makes the model active and attaches it to the port directly, then rebuilds the name map: a
    // connected manager for tests of what follows a connect.
    static void attachUart(CoreManager& manager, const std::string& port, int model)
    {
        manager.m_target->activateTargetByIndex(model);
        std::visit(
            [&port](const auto& set) {
                checkResult(set->connectUart(set->createConnectionStateTransaction(),
                                             core::connection::getSerialPortInfo(port), core::Baudrate::B_3000000, {}));
            },
            manager.m_target->activeTarget);
        manager.updatePropertyMap();
    }

    // attachUart through a port that refuses to run at `refused` (its rate stays), as a port whose
    // driver cannot run at a rate.
    static void attachUartRefusing(CoreManager& manager, const std::string& port, int model,
                                   core::Baudrate::Item refused)
    {
        manager.m_target->activateTargetByIndex(model);
        const auto opened = core::connection::DataLinkUart::create(core::connection::getSerialPortInfo(port),
                                                                   core::Baudrate::B_3000000, core::Size{640, 480}, 30);
        checkResult(opened.toVoidResult());
        const auto link = std::make_shared<RateRefusingPort>(opened.value(), refused);
        std::visit(
            [&link](const auto& set) {
                checkResult(set->setDeviceInterface(set->createConnectionStateTransaction(), link, {}));
            },
            manager.m_target->activeTarget);
        manager.updatePropertyMap();
    }

    static void activateModel(CoreManager& manager, int model)
    {
        manager.m_target->activateTargetByIndex(model);
        manager.updatePropertyMap();
    }

    // Runs a failing call through the map rebuild while the type map is empty, so the rebuild fails
    // too; the call's own error must come out.
    static void failWhileTheRebuildFails(CoreManager& manager)
    {
        CoreManager::TypeMap saved;
        std::swap(saved, CoreManager::m_typeMap);
        try {
            manager.withMapRebuild([] { throw std::runtime_error("the call failed"); });
        } catch (...) {
            std::swap(saved, CoreManager::m_typeMap);
            throw;
        }
        std::swap(saved, CoreManager::m_typeMap);
    }

private:
    class RateRefusingPort : public testing_support::ForwardingLink<core::connection::IDataLinkWithBaudrate> {
    public:
        RateRefusingPort(std::shared_ptr<core::connection::DataLinkUart> port, core::Baudrate::Item refused)
            : ForwardingLink(port), port_(std::move(port)), refused_(refused)
        {
        }
        core::ValueResult<core::Baudrate::Item> getBaudrate() override { return port_->getBaudrate(); }
        core::VoidResult setBaudrate(core::Baudrate::Item baudrate) override
        {
            return baudrate == refused_ ? core::VoidResult::createError("Connection settings error", "Invalid argument")
                                        : port_->setBaudrate(baudrate);
        }

    private:
        std::shared_ptr<core::connection::DataLinkUart> port_;
        core::Baudrate::Item refused_;
    };
};

// Python owns each manager alone; the target's slots are bound to its address.
static_assert(!std::is_copy_constructible_v<CoreManager> && !std::is_move_constructible_v<CoreManager>);
static_assert(!std::is_copy_assignable_v<CoreManager> && !std::is_move_assignable_v<CoreManager>);

} // namespace python

namespace {

using Access = python::CoreManagerTestAccess;
using testing_support::Status;
using testing_support::statusForAll;

// A type that no module binds.
struct NeverBound {};

// The bench's property identifiers, registered once per process. Each name is "BENCH_" and the key.
core::PropertyId benchId(const std::string& key)
{
    static std::map<std::string, core::PropertyId> ids;
    const auto found = ids.find(key);
    if (found != ids.end()) {
        return found->second;
    }
    const std::string description = key == "INT" ? "Frames per second" : "";
    const core::PropertyId id = key == "INTERNAL" ? core::PropertyId::createInternal("BENCH_" + key, description, false)
                                                  : core::PropertyId::createPublic("BENCH_" + key, description, false);
    return ids.emplace(key, id).first->second;
}

std::string serialText(const std::array<std::uint32_t, 3>& parts)
{
    std::string second = std::to_string(parts[1]);
    std::string third = std::to_string(parts[2]);
    second.insert(0, second.size() < 2 ? 2 - second.size() : 0, '0');
    third.insert(0, third.size() < 3 ? 3 - third.size() : 0, '0');
    return core::format("{}-{}-{}", parts[0], second, third);
}

class PropertyBench {
public:
    // `extraUnregistered` adds a public property of a value type without an entry.
    explicit PropertyBench(bool extraUnregistered)
    {
        using Time = boost::posix_time::ptime;
        add<std::int32_t>("INT", 5, std::make_shared<core::PropertyValueArithmetic<std::int32_t>>(benchId("INT"), 0, 100));
        add<std::int32_t>("INT_FREE", 0);
        add<std::int16_t>("INT16", 0);
        add<std::uint32_t>("UNSIGNED", 0,
                           std::make_shared<core::PropertyValueArithmetic<std::uint32_t>>(benchId("UNSIGNED"), 1, 4294967295u));
        add<bool>("BOOL", false);
        add<double>("DOUBLE", 0.0, std::make_shared<core::PropertyValueArithmetic<double>>(benchId("DOUBLE"), -1.5, 10.5));
        add<float>("FLOAT", 0.0f);
        add<std::string>("TEXT", "");
        add<std::pair<std::int16_t, std::int16_t>>("PAIR", {0, 0});
        add<std::pair<float, float>>("FLOAT_PAIR", {0.0f, 0.0f});
        add<std::filesystem::path>("PATH", "/tmp");
        add<std::vector<float>>("FLOATS", {});
        add<core::Baudrate::Item>("BAUDRATE", core::Baudrate::B_115200);
        add<core::VideoFormat::Item>("VIDEO_FORMAT", core::VideoFormat::Item{});
        add<core::Framerate::Item>("FRAMERATE", core::Framerate::Item{});
        add<core::PresetId>("PRESET", core::PresetId{});
        add<std::vector<core::PresetId>>("PRESETS", {});
        add<core::ArticleNumber>("ARTICLE", python::valueOrThrow(core::parseArticleNumber("DOD640-R-P-H25-30")));
        core::ArticleNumber broken;
        broken.framerate = core::ValueResult<core::Framerate::Item>::createError("Unknown frame rate", "");
        broken.coreType = core::ValueResult<core::Core::Item>::createError("Unknown core type", "");
        add<core::ArticleNumber>("ARTICLE_BROKEN", broken);
        add<core::Version>("VERSION", core::Version(1, 10, 0));
        add<std::array<std::uint32_t, 3>>(
            "SERIAL", {17, 3, 45},
            std::make_shared<core::PropertyValue<std::array<std::uint32_t, 3>>>(benchId("SERIAL"), nullptr, &serialText));
        add<core::NucMatrix>("NUC", {});
        add<core::SnucTable>("SNUC_TABLE", {});
        add<core::GskTable>("GSK", {});
        add<qvnlib::Palette>("PALETTE", {});
        add<core::DeadPixels>("DEAD_PIXELS", {});
        add<core::ImageData>("IMAGE", core::ImageData{core::ImageData::PRE_IGC, std::vector<std::uint8_t>(10)});
        add<std::vector<core::PixelCoordinates>>("PIXELS", {});
        add<Time>("TIME", Time(boost::gregorian::date(1970, 1, 1)));
        timeCell_ = cell<Time>("TIME");
        add<double>("ROUNDED", 0.0, nullptr, [](const double& value) { return static_cast<double>(std::lround(value)); });
        add<std::int32_t>("INTERNAL", 0);
        add<std::int32_t>("UNAVAILABLE", 0, nullptr, {}, Status::NONE);
        benchId("UNREGISTERED"); // numbered before LAST either way
        if (extraUnregistered) {
            add<std::vector<std::uint32_t>>("UNREGISTERED", {});
        }
        add<std::int32_t>("LAST", 0);
        properties_->connect(core::DeviceTypeDod640::USER);
    }

    const python::CoreManager::PropertyTypeData& entry(const std::string& key) const
    {
        return Access::entry(benchId(key), properties_->createTransaction());
    }
    std::string typeName(const std::string& key) const { return entry(key).typeName; }
    std::string describe(const std::string& key) const
    {
        return entry(key).describe(benchId(key), properties_->createTransaction());
    }
    // Values are read and written as the core manager does: Python objects are made and converted
    // while no transaction is open.
    py::object get(const std::string& key) const
    {
        python::CoreManager::PythonValue value;
        {
            const auto transaction = properties_->createTransaction();
            value = Access::entry(benchId(key), transaction).getter(benchId(key), transaction);
        }
        return value();
    }
    // None for a type without a numeric range.
    py::object range(const std::string& key) const
    {
        python::CoreManager::PythonValue range;
        {
            const auto transaction = properties_->createTransaction();
            const auto& getter = Access::entry(benchId(key), transaction).minMaxGetter;
            if (getter) {
                range = getter(benchId(key), transaction);
            }
        }
        return range ? range() : py::none();
    }
    void set(const std::string& key, const py::object& value) const
    {
        const auto write = Access::prepareWrite(entry(key), value);
        const auto transaction = properties_->createTransaction();
        write(benchId(key), transaction);
    }
    // Confirmed writes sleep on a manual clock; slept() tells how long they would have waited.
    void setAndConfirm(const std::string& key, const py::object& value)
    {
        core::ScopedTimeSource scoped(clock_);
        const auto write = Access::prepareConfirmedWrite(entry(key), value);
        const auto exclusive = properties_->createConnectionExclusiveTransaction(false);
        write(benchId(key), exclusive);
    }
    // Puts a time point ("2001-09-09 01:46:40.5") into the core's cell, bypassing the conversion.
    void storeTime(const std::string& text) const { *timeCell_ = boost::posix_time::time_from_string(text); }
    double slept() const { return static_cast<double>(clock_.sleptTotal()) / 1e9; }
    // Device reads of the property so far.
    int reads(const std::string& key) const { return readCounts_.at(key)(); }
    std::vector<std::string> visible() const
    {
        std::vector<std::string> names;
        std::map<std::string, core::PropertyId> ids;
        try {
            Access::collectVisibleProperties(*properties_, names, ids);
        } catch (const std::runtime_error& error) {
            // What was collected before the failure stays, as the caller keeps it.
            names.push_back(std::string("error: ") + error.what());
        }
        return names;
    }

private:
    template <typename T>
    void add(const std::string& key, T initial, std::shared_ptr<core::PropertyValue<T>> value = nullptr,
             std::function<T(const T&)> stored = {}, Status status = Status::READ_WRITE)
    {
        auto held = std::make_shared<T>(std::move(initial));
        // Ranged values refuse writes outside their range.
        const bool checked = value != nullptr;
        const auto adapter = properties_->addCellProperty<T>(benchId(key), held, statusForAll(status), std::move(stored),
                                                             std::move(value), checked);
        readCounts_[key] = [adapter] { return adapter->readsStarted(); };
        cells_[key] = held;
    }
    template <typename T>
    std::shared_ptr<T> cell(const std::string& key) const
    {
        return std::static_pointer_cast<T>(cells_.at(key));
    }

    std::shared_ptr<testing_support::TestProperties> properties_ =
        testing_support::TestProperties::create(std::make_shared<testing_support::MemoryDevice>());
    core::ManualTimeSource clock_;
    std::map<std::string, std::function<int()>> readCounts_;
    std::map<std::string, std::shared_ptr<void>> cells_;
    std::shared_ptr<boost::posix_time::ptime> timeCell_;
};

// A simulated core served on a C++ thread (never a Python one), for the faults the simulator program
// cannot be told about.
class ThreadedSimCore {
public:
    explicit ThreadedSimCore(const std::string& model)
        : thread_([&model](sim::SimulatedCore& core) { sim::becomeModel(core, model); })
    {
    }

    const std::string& port() const { return thread_.portPath(); }
    // The core answers the next writes with INCORRECT VALUE and does not carry them out.
    void refuseWrites(unsigned times)
    {
        thread_.core().injectFault(sim::Fault::errorStatus(sim::Status::INCORRECT_VALUE, times)
                                       .only(core::connection::RUDEPacket::Command::WRITE));
    }
    // The core answers the next reads of the address with INCORRECT VALUE.
    void refuseReadsAt(std::uint32_t address, unsigned times)
    {
        thread_.core().injectFault(sim::Fault::errorStatus(sim::Status::INCORRECT_VALUE, times)
                                       .only(core::connection::RUDEPacket::Command::READ)
                                       .at(address));
    }
    // The core answers the next file writes with FILE ERROR: a rewrite cut short once its open has
    // emptied the file.
    void refuseFileWrites(unsigned times)
    {
        thread_.core().injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR, times)
                                       .only(core::connection::RUDEPacket::Command::FILE_WRITE));
    }
    // The core leaves the next requests unanswered, as a core whose link went dead.
    void fallSilent(unsigned times) { thread_.core().injectFault(sim::Fault::silence(times)); }
    // The core leaves the next writes unanswered and does not carry them out.
    void ignoreWrites(unsigned times)
    {
        thread_.core().injectFault(sim::Fault::silence(times).only(core::connection::RUDEPacket::Command::WRITE));
    }
    // The core's UART runs at this bit rate whatever its baud-rate register is told: bytes at another
    // rate never reach it.
    void stayAtLineRate(std::uint32_t bitRate)
    {
        thread_.core().setLineRate(bitRate);
        thread_.core().setBaudrateRegister([](std::uint32_t) { return std::nullopt; });
    }
    // What the core holds, looked at and set between the host's exchanges, without the request rules.
    py::bytes peek(std::uint32_t address, std::size_t count)
    {
        const std::vector<std::uint8_t> bytes =
            thread_.core().inspect([&](sim::SimulatedCore& core) { return core.memory().peek(address, count); });
        return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void poke(std::uint32_t address, const py::bytes& data)
    {
        const std::string bytes = data;
        thread_.core().inspect([&](sim::SimulatedCore& core) {
            core.memory().poke(address, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            return 0;
        });
    }
    // A CBOR file of the core as JSON text; None when the file is missing or holds no CBOR.
    std::optional<std::string> cborFile(const std::string& path)
    {
        const std::optional<boost::json::value> document =
            thread_.core().inspect([&](sim::SimulatedCore& core) { return core.files().cborFileContent(path); });
        return document ? std::optional<std::string>(boost::json::serialize(*document)) : std::nullopt;
    }
    void addCborFile(const std::string& path, const std::string& json)
    {
        const boost::json::value document = boost::json::parse(json);
        thread_.core().inspect([&](sim::SimulatedCore& core) {
            core.files().addCborFile(path, document);
            return 0;
        });
    }
    // A preset table of these presets in the core's flash, served from now on (before the host
    // attaches); the core also switches to the selected preset when told to.
    void servePresets640(const std::vector<core::PresetId>& presets)
    {
        thread_.core().inspect([&](sim::SimulatedCore& core) {
            const sim::PresetTable640 table =
                sim::layoutPresetTable640(15, static_cast<std::uint8_t>(presets.size()));
            sim::servePresetTable640(core, table);
            for (std::size_t index = 0; index < presets.size(); ++index) {
                std::vector<std::uint8_t> word;
                sim::appendLittleEndian32(word, core::presetIdToWord640(presets[index]));
                core.memory().poke(table.addressOf(static_cast<std::uint8_t>(index), 2), word);
            }
            return 0;
        });
    }
    // The 1280-class core's presets made with these identities, served from now on (before the host
    // attaches); the core also switches to the selected preset when told to.
    void servePresetsZoz1280(const std::vector<core::PresetId>& presets)
    {
        thread_.core().inspect([&](sim::SimulatedCore& core) {
            sim::servePresetsZoz1280(core, presets);
            return 0;
        });
    }
    // A Zoz1280 core whose update never ends: once applying, it reports writing for ever.
    void stallUpdates()
    {
        constexpr std::uint32_t IDLE = 0;
        constexpr std::uint32_t WRITING = 4;
        installScript(std::make_shared<sim::UpdateScriptZoz1280>(IDLE, std::vector<sim::UpdateScriptZoz1280::Step>{
                                                                           {0, WRITING}}));
    }
    // A Zoz1280 core that takes the request to enter update mode but never enters it.
    void refuseUpdateMode()
    {
        auto script = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<sim::UpdateScriptZoz1280::Step>{});
        script->ignoreEnterRequests();
        installScript(std::move(script));
    }
    void stop() { thread_.stop(); }

private:
    void installScript(std::shared_ptr<sim::CoreScript> script)
    {
        thread_.core().inspect([&](sim::SimulatedCore& core) {
            core.setScript(std::move(script));
            return 0;
        });
    }

    testing_support::SimCoreThread thread_;
};

} // namespace

// Streaming, capture and the packet and address-range classes (testing_stream.cpp).
void defineStreamTesting(py::module_& module);

PYBIND11_MODULE(zirude_testing, module)
{
    // This module keeps its own copy of the type map; it is filled against the public module, whose
    // classes already exist, so every registration of a class finds it there and leaves it.
    Access::registerPropertyReturnTypes(py::module_::import("zirude"));
    // Failed results of this module's functions reach Python as the public module's do.
    python::registerTextSafeErrors();
    module.def("typeMapSize", [] { return Access::typeMap().size(); });
    module.def("registerTypesAgain", [] { Access::registerPropertyReturnTypes(py::module_::import("zirude")); });
    py::class_<PropertyBench>(module, "PropertyBench")
        .def(py::init<bool>(), py::arg("extraUnregistered") = false)
        .def("typeName", &PropertyBench::typeName)
        .def("describe", &PropertyBench::describe)
        .def("get", &PropertyBench::get)
        .def("range", &PropertyBench::range)
        .def("set", &PropertyBench::set)
        .def("setAndConfirm", &PropertyBench::setAndConfirm)
        .def("storeTime", &PropertyBench::storeTime)
        .def("slept", &PropertyBench::slept)
        .def("reads", &PropertyBench::reads)
        .def("visible", &PropertyBench::visible);
    // Registers ResetTrigger's enum again in the given module under `name`.
    module.def("registerResetTrigger", [](const py::module_& target, const std::string& name) {
        python::registerEnum<core::ResetTrigger>(target, name.c_str());
    });
    // The guard around a registration that fails for a type no module binds.
    module.def("registerNeverBound", [](const std::string& name) {
        python::registerTypeOnce<NeverBound>(name, [] { throw std::runtime_error("refused"); });
    });
    // A 2 x 1 16-bit frame with a delay, copied and moved as a recorder would; gives back the delay and
    // the widened pixel values the last holder sees, and what the moved-from holder kept.
    module.def("frameWithDelay", [](std::uint32_t delay) {
        const core::ImageData raw{core::ImageData::PRE_IGC, {0x34, 0x12, 0xff, 0xff}};
        const python::FrameWithDelay original(python::ImageData(raw, core::Size{2, 1}), delay);
        python::FrameWithDelay copied = original;
        python::FrameWithDelay moved = std::move(copied);
        return py::make_tuple(moved.getDelayInMilliseconds(), moved.getImageData().data(), original.getImageData().data());
    });
    module.def("checkResult", [](const std::string& message, const std::string& detail) {
        python::checkResult(core::VoidResult(message, detail));
    });
    defineStreamTesting(module);
    py::class_<ThreadedSimCore>(module, "ThreadedSimCore")
        .def(py::init<const std::string&>(), py::arg("model"))
        .def_property_readonly("port", &ThreadedSimCore::port)
        .def("refuseWrites", &ThreadedSimCore::refuseWrites, py::arg("times"))
        .def("refuseReadsAt", &ThreadedSimCore::refuseReadsAt, py::arg("address"), py::arg("times"))
        .def("refuseFileWrites", &ThreadedSimCore::refuseFileWrites, py::arg("times"))
        .def("fallSilent", &ThreadedSimCore::fallSilent, py::arg("times"))
        .def("ignoreWrites", &ThreadedSimCore::ignoreWrites, py::arg("times"))
        .def("stayAtLineRate", &ThreadedSimCore::stayAtLineRate, py::arg("bitRate"))
        .def("peek", &ThreadedSimCore::peek, py::arg("address"), py::arg("count"))
        .def("poke", &ThreadedSimCore::poke, py::arg("address"), py::arg("data"))
        .def("cborFile", &ThreadedSimCore::cborFile, py::arg("path"))
        .def("addCborFile", &ThreadedSimCore::addCborFile, py::arg("path"), py::arg("json"))
        .def("servePresets640", &ThreadedSimCore::servePresets640, py::arg("presets"))
        .def("servePresetsZoz1280", &ThreadedSimCore::servePresetsZoz1280, py::arg("presets"))
        .def("stallUpdates", &ThreadedSimCore::stallUpdates)
        .def("refuseUpdateMode", &ThreadedSimCore::refuseUpdateMode)
        .def("stop", &ThreadedSimCore::stop);
    module.def("scanUartPorts", &Access::scanUartPorts, py::arg("manager"), py::arg("ports"));
    module.def("attachUart", &Access::attachUart, py::arg("manager"), py::arg("port"), py::arg("model"));
    module.def("attachUartRefusing", &Access::attachUartRefusing, py::arg("manager"), py::arg("port"),
               py::arg("model"), py::arg("refused"));
    module.def("activateModel", &Access::activateModel, py::arg("manager"), py::arg("model"));
    module.def("failWhileTheRebuildFails", &Access::failWhileTheRebuildFails, py::arg("manager"));
}
