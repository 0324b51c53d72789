// The table of adapter classes per value type. This file includes only the class declarations, so a
// (class, value type) pair whose instance is missing from core/adapters/value_types_*.cpp fails to
// link; the run checks that each reports its own value type and that the types no property has are
// only down-cast targets.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_device_file.h"
#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/types/article_number.h"
#include "core/types/baudrate.h"
#include "core/types/conbright.h"
#include "core/types/enumerations.h"
#include "core/types/gsk_table.h"
#include "core/types/image_flip.h"
#include "core/types/image_data.h"
#include "core/types/nuc_matrix.h"
#include "core/types/preset_id.h"
#include "core/types/property_ids.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"
#include "core/types/status_dod640.h"
#include "core/types/status_red640a2.h"
#include "core/types/status_zoz1280.h"
#include "core/types/version.h"
#include "qvnlib/dead_pixels.h"
#include "qvnlib/palette.h"

namespace {

using namespace core;
using ptime = boost::posix_time::ptime;

// The 36 value types of the simple device adapter.
using SimpleTypes = std::tuple<
    int, unsigned int, double, bool, std::string, std::array<unsigned int, 3>, std::vector<unsigned int>,
    ArticleNumber, Conbright, ImageFlip, Version, PresetId, GskTable, ptime, StatusDod640, StatusRed640A2, StatusZoz1280,
    Baudrate::Item, Framerate::Item, ImageEqualizationType::Item, ImageGenerator::Item, InternalShutterState::Item,
    Plugin::Item, ShutterUpdateMode::Item, SensorCint::Item, VideoFormat::Item, AuxilaryPinTriggerMode::Item,
    AuxilaryPinTriggerState::Item, FirmwareType::Item, MotorFocusMode::Item, OnucState::Item, ReticleMode::Item,
    TimeDomainAveraging::Item, VideoStandartCvbs::Item, VideoStandartHdmi::Item,
    BolometerConfigurationSelectZoz1280::Item>;
using ProgressTypes = std::tuple<NucMatrix, SnucMatrix, SnucTable, DeadPixels, qvnlib::Palette, PersistenceGroup::Item>;
using FileTypes = std::tuple<unsigned int, PresetId, ptime, SensorCint::Item, NucMatrix, SnucMatrix, GskTable, SnucTable,
                             std::vector<PixelCoordinates>, qvnlib::Palette>;
// Served only by component and derived adapters.
using ValueOnlyTypes = std::tuple<std::vector<PresetId>, Sensor::Item, Core::Item, DetectorSensitivity::Item,
                                  Focus::Item, LoginRole::Item>;
// No property has them; typed callers only ask for them.
using CastOnlyTypes = std::tuple<float, short, std::pair<float, float>, std::pair<short, short>, std::filesystem::path,
                                 ImageData, std::vector<float>>;

// The composite, component, derived and lens-range classes are built and checked in their own tests.

static_assert(std::tuple_size_v<SimpleTypes> == 36);
static_assert(std::tuple_size_v<ProgressTypes> == 6);
static_assert(std::tuple_size_v<FileTypes> == 10);
static_assert(std::tuple_size_v<ValueOnlyTypes> == 6);
static_assert(std::tuple_size_v<CastOnlyTypes> == 7);

const PropertyId ID = PropertyIds::MGC_CONTRAST_CURRENT;

template <typename T, typename Adapter>
void expectReportsItsType(const std::shared_ptr<Adapter>& adapter)
{
    SCOPED_TRACE(typeid(Adapter).name());
    PropertyAdapterBase* base = adapter.get();
    EXPECT_EQ(&base->valueType(), &typeid(T));
    EXPECT_EQ(dynamic_cast<PropertyAdapterValue<T>*>(base), adapter.get());
    using Other = std::conditional_t<std::is_same_v<T, float>, int, float>;
    EXPECT_EQ(dynamic_cast<PropertyAdapterValue<Other>*>(base), nullptr);
}

// The least adapter of a value type: the operations every adapter class must give, and the shared
// ones (valueType among them) from the typed interface, whose instance the vtable therefore needs.
template <typename T>
class Probe : public PropertyAdapterValue<T> {
public:
    Probe() : PropertyAdapterValue<T>(ID, nullptr) {}
    void forceRead(const PropertyValues::Transaction&) override {}
    VoidResult getLastWriteResult() const override { return VoidResult::createOk(); }
    VoidResult setValue(const T&, const PropertyValues::Transaction&) override { return VoidResult::createOk(); }
};

template <typename Tuple, typename Check>
void forEachType(Check check)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (check(std::type_identity<std::tuple_element_t<I, Tuple>>{}), ...);
    }(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

TEST(ValueTypeTableTest, EveryDeviceAdapterClassReportsItsValueType)
{
    const Properties::AdapterTaskCreator noSet;
    forEachType<SimpleTypes>([&]<typename T>(std::type_identity<T>) {
        expectReportsItsType<T>(std::make_shared<PropertyAdapterValueDeviceSimple<T>>(
            ID, nullptr, noSet, connection::AddressRange{0, 3}, nullptr, nullptr));
    });
    forEachType<ProgressTypes>([&]<typename T>(std::type_identity<T>) {
        expectReportsItsType<T>(std::make_shared<PropertyAdapterValueDeviceProgress<T>>(
            ID, nullptr, noSet, connection::AddressRange{0, 3}, nullptr, nullptr));
    });
    forEachType<FileTypes>([&]<typename T>(std::type_identity<T>) {
        auto adapter = std::make_shared<PropertyAdapterValueDeviceFile<T>>(ID, nullptr, noSet, "/f", nullptr, nullptr);
        expectReportsItsType<T>(adapter);
        EXPECT_EQ(adapter->getAddressRanges(), connection::AddressRanges());
    });
}

TEST(ValueTypeTableTest, TypedInterfaceExistsForComponentDerivedAndCastOnlyTypes)
{
    forEachType<ValueOnlyTypes>([]<typename T>(std::type_identity<T>) {
        expectReportsItsType<T>(std::make_shared<Probe<T>>());
    });
    const auto simple = std::make_shared<PropertyAdapterValueDeviceSimple<int>>(
        ID, nullptr, Properties::AdapterTaskCreator(), connection::AddressRange{0, 3}, nullptr, nullptr);
    forEachType<CastOnlyTypes>([&]<typename T>(std::type_identity<T>) {
        expectReportsItsType<T>(std::make_shared<Probe<T>>());
        EXPECT_EQ(dynamic_cast<PropertyAdapterValue<T>*>(static_cast<PropertyAdapterBase*>(simple.get())), nullptr);
    });
    // The bounded value classes of the cast-only numbers are down-cast targets too.
    const std::shared_ptr<PropertyValueBase> value = std::make_shared<PropertyValueArithmetic<int>>(ID, 0, 1);
    EXPECT_EQ(dynamic_cast<PropertyValueArithmetic<float>*>(value.get()), nullptr);
    EXPECT_EQ(dynamic_cast<PropertyValueArithmetic<short>*>(value.get()), nullptr);
}

} // namespace
