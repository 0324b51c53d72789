#pragma once
// The Python front's manager of one camera core. So far it holds the module's registration (which
// classes and enums importing `zirude` creates, and in which order) and the property type map: per
// value type of a property, the name Python users see and the functions that describe, read, bound,
// write and confirm a value of that type.

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include <pybind11/pybind11.h>

#include "core/base/result.h"
#include "core/properties/properties.h"
#include "core/types/property_id.h"
// streaming, capture and colourisation
#include <cstdint>
#include <memory>
#include "core/connection/stream_interface.h"
#include "core/types/enumerations.h"
#include "python/image.h"
#include "python/image_data.h"
#include "python/palette.h"
#include "python/stream_model.h"

namespace python {

class CoreManager {
public:
    // Registers every class and enum of the module, in the fixed order the module presents them.
    static void registerWrapper(const pybind11::module_& module);

    using Transaction = core::Properties::PropertiesTransaction;
    using ExclusiveTransaction = core::Properties::ConnectionExclusiveTransaction;

    // One entry of the type map. minMaxGetter is empty for types without a numeric range, setter and
    // setterAndConfirm for read-only types; callers check before calling.
    struct PropertyTypeData {
        std::string typeName;
        std::function<std::string(core::PropertyId, const Transaction&)> describe;
        std::function<pybind11::object(core::PropertyId, const Transaction&)> getter;
        std::function<pybind11::object(core::PropertyId, const Transaction&)> minMaxGetter;
        std::function<void(const pybind11::object&, core::PropertyId, const Transaction&)> setter;
        std::function<void(const pybind11::object&, core::PropertyId, const ExclusiveTransaction&)> setterAndConfirm;
    };

private:
    friend class CoreManagerTestAccess;

    using TypeMap = std::map<std::type_index, PropertyTypeData>;
    template <typename CoreT, typename PyT>
    using GetterConverter = std::function<PyT(const CoreT&)>;
    template <typename CoreT, typename PyT>
    using SetterConverter = std::function<core::ValueResult<CoreT>(const PyT&)>;

    // Fills the type map and registers the enum classes of the property value types and PresetId.
    static void registerPropertyReturnTypes(const pybind11::module_& module);

    // Written only while the module is imported, read afterwards.
    static const TypeMap& getTypeMap() { return m_typeMap; }

    // The names of the properties Python may see on the set, in identifier order, and the map from
    // name to identifier: internal properties are skipped; the others must have a registered value
    // type ("Property type is not registered!" otherwise, the walk ending there) and are listed when
    // available and supported. updatePropertyMap runs this on the active model's set.
    static void collectVisibleProperties(core::Properties& properties, std::vector<std::string>& names,
                                         std::map<std::string, core::PropertyId>& ids);

    // Entry builders; a type that already has an entry keeps it.
    template <typename T>
    static void registerBasicTypeAddToMap(const pybind11::module_& module, const std::string& typeName);
    template <typename T>
    static void registerValueAndAddToMap(const pybind11::module_& module, const char* typeName,
                                         decltype(PropertyTypeData::getter) getter,
                                         decltype(PropertyTypeData::setter) setter,
                                         decltype(PropertyTypeData::setterAndConfirm) setterAndConfirm);
    // The enum class of holder X and the entry of X::Item, whose setter also takes an identifier text.
    template <typename X>
    static void registerEnumTypeAddToMap(const pybind11::module_& module, const char* pythonName);

    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::getter) createGetter(GetterConverter<CoreT, PyT> converter);
    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::setter) createSetter(SetterConverter<CoreT, PyT> converter);
    template <typename CoreT, typename PyT>
    static decltype(PropertyTypeData::setterAndConfirm) createSetterAndConfirm(SetterConverter<CoreT, PyT> converter);
    template <typename T>
    static decltype(PropertyTypeData::minMaxGetter) createMinAndMaxValidValuesGetter();

    // "Type: {}" with the entry's type name, then " | Info: {}" with the description when it has one.
    static std::string describe(core::PropertyId id, const Transaction& transaction);
    // The conversion of a Python object failed: "Invalid value type (expected type: {})" with the type
    // name of the property's entry, raised as std::runtime_error.
    [[noreturn]] static void raiseInvalidValueType(core::PropertyId id, const Transaction& transaction,
                                                   const pybind11::cast_error& error);
    // The entry of the property's value type; "invalid map<K, T> key" without one.
    static const PropertyTypeData& entryOf(core::PropertyId id, const Transaction& transaction);

    static TypeMap m_typeMap;

    // ---- Streaming, capture and colourisation (core_manager_stream.cpp) ----
public:
    // Creates the stream of the active model's link on first use, selects the format on cores reached
    // through a VEZ or GigE plug-in, and opens the stream unless it runs already.
    void startStream(core::VideoFormat::Item videoFormat);
    // RuntimeError "Stream is not started!" without a stream.
    ImageData getImageDataFromStream();
    // A failed close keeps the stream, so a later start reuses it.
    void stopStream();
    Image captureImage();
    // ValueError for a count outside 1..255, before the device is touched.
    std::vector<Image> captureImages(int count);
    pybind11::bytes colorizeImageDataToArgb(Palette palette, ImageData imageData);
    pybind11::bytes colorizeImageDataToBgra(Palette palette, ImageData imageData);
    pybind11::bytes colorizeImageDataToArgbWithAlpha(Palette palette, ImageData imageData, int alpha);
    pybind11::bytes colorizeImageDataToBgraWithAlpha(Palette palette, ImageData imageData, int alpha);
    pybind11::bytes convertYuyvToBgra(ImageData imageData);
    pybind11::bytes convertYuyvToArgb(ImageData imageData);
    // Whether the active model can carry the format over that plug-in kind; no device access.
    bool isValidVideoFormat(core::VideoFormat::Item videoFormat, core::Plugin::Item firmwareType);

    // The Python methods captureImage .. isValidVideoFormat, in their place in the class definition.
    static void defineStreamMethods(pybind11::class_<CoreManager>& cls);
    // Where the streaming members find the active model: the view of the target's active model set
    // (streamModelOf); tests hand in a stand-in core instead.
    void setStreamModelSource(std::function<StreamModel()> source) { m_streamModelSource = std::move(source); }

private:
    using Packer = std::function<std::uint32_t(int, int, int, int)>;
    static pybind11::bytes customColorizationWrapper(Palette palette, ImageData imageData, Packer packer, int alpha);
    static pybind11::bytes customYuyvConversionWrapper(ImageData imageData, Packer packer);
    StreamModel activeStreamModel() const;
    void startStreamOnTarget(const StreamModel& model, core::VideoFormat::Item videoFormat);

    std::function<StreamModel()> m_streamModelSource;
    // A stream of a plug-in's link runs that library's code, so it must be released before the
    // plug-ins and their libraries: declared after them.
    std::shared_ptr<core::IStream> m_stream;
    // ---- end of streaming ----
};

} // namespace python
