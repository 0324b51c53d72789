#pragma once
// Which name table each enumeration shows to Python. Most enumerations use their holder's own table;
// the sensor capacitance and the image data type have holders of their own here, since the core has
// no single table of all their items; the image generator and the plug-in merge the 1280-class core's
// extra items into the shared table, so Python knows every item any model offers. The Python members,
// the text lookup and the list of valid identifiers all read the table chosen here.

#include <map>
#include <string>
#include <type_traits>

#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/types/enum_holder.h"
#include "core/types/enumerations.h"
#include "core/types/image_data.h"

namespace python {

// Every integration capacitance of every model, as one enumeration.
class PythonSensorCint {
public:
    using Item = core::SensorCint::Item;
    static constexpr auto nameTable = core::enumTable<Item, core::EnumNameEntry>({
        {core::SensorCint::CINT_6_5_GAIN_1_00, {"6.5 pF (1.0x)", "CINT_6_5_GAIN_1_00"}},
        {core::SensorCint::CINT_5_5_GAIN_1_18, {"5.5 pF (1.18x)", "CINT_5_5_GAIN_1_18"}},
        {core::SensorCint::CINT_4_5_GAIN_1_44, {"4.5 pF (1.44x)", "CINT_4_5_GAIN_1_44"}},
        {core::SensorCint::CINT_3_5_GAIN_1_86, {"3.5 pF (1.86x)", "CINT_3_5_GAIN_1_86"}},
        {core::SensorCint::CINT_2_5_GAIN_2_60, {"2.5 pF (2.6x)", "CINT_2_5_GAIN_2_60"}},
        {core::SensorCint::CINT_1_5_GAIN_4_30, {"1.5 pF (4.3x)", "CINT_1_5_GAIN_4_30"}},
        {core::SensorCint::CINT_1_0_GAIN_6_00, {"1.0 pF (6.0x)", "CINT_1_0_GAIN_6_00"}},
        {core::SensorCint::CINT_2_0_GAIN_3_00, {"2.0 pF (3.0x)", "CINT_2_0_GAIN_3_00"}},
        {core::SensorCint::CINT_3_0_GAIN_2_00, {"3.0 pF (2.0x)", "CINT_3_0_GAIN_2_00"}},
        {core::SensorCint::CINT_4_0_GAIN_1_50, {"4.0 pF (1.5x)", "CINT_4_0_GAIN_1_50"}},
        {core::SensorCint::CINT_5_0_GAIN_1_20, {"5.0 pF (1.2x)", "CINT_5_0_GAIN_1_20"}},
        {core::SensorCint::CINT_6_0_GAIN_1_00, {"6.0 pF (1.0x)", "CINT_6_0_GAIN_1_00"}},
    });
};

// The kinds of raw frame data.
class ImageDataType {
public:
    using Item = core::ImageData::Type;
    static constexpr auto nameTable = core::enumTable<Item, core::EnumNameEntry>({
        {core::ImageData::PRE_IGC, {"Pre IGC", "PRE_IGC"}},
        {core::ImageData::POST_IGC, {"Post IGC", "POST_IGC"}},
        {core::ImageData::POST_COLORING, {"Post coloring", "POST_COLORING"}},
        {core::ImageData::POST_COLORING_RGB, {"Post coloring RGB", "POST_COLORING_RGB"}},
    });
};

// The 1280-class holder whose extra items join a shared table; only enumerations with one have a
// merged table.
template <typename E>
struct Zoz1280Counterpart {};
template <>
struct Zoz1280Counterpart<core::ImageGenerator> {
    using type = core::ImageGeneratorZoz1280;
};
template <>
struct Zoz1280Counterpart<core::Plugin> {
    using type = core::PluginZoz1280;
};

template <typename E>
concept HasMergedTable = requires { typename Zoz1280Counterpart<E>::type; };

template <typename E>
using MergedTable = std::map<typename E::Item, core::EnumDeviceEntry>;

// E's own table plus every row of the 1280-class table whose item E lacks; where both have an item,
// E's row stands. Built on first use, then never changed.
template <HasMergedTable E>
const MergedTable<E>& allEnumItems()
{
    static const MergedTable<E> table = [] {
        MergedTable<E> merged(E::nameTable.begin(), E::nameTable.end());
        for (const auto& [item, entry] : Zoz1280Counterpart<E>::type::nameTable) {
            merged.emplace(item, entry);
        }
        return merged;
    }();
    return table;
}

// The table from which E's Python members, identifiers and text lookup come.
template <typename E>
const auto& enumItems()
{
    if constexpr (HasMergedTable<E>) {
        return allEnumItems<E>();
    } else {
        return E::nameTable;
    }
}

// The item of E named by `text`, letter case and non-printable characters ignored; std::runtime_error
// "Invalid enum value!" when no identifier matches.
template <typename E>
typename E::Item enumFromString(const std::string& text)
{
    return core::itemFromIdentifier(enumItems<E>(), text);
}

} // namespace python
