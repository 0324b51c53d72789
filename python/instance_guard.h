#pragma once
// Objects that Python made without running their constructor (`Cls.__new__(Cls)`, as unpickling
// does before `__setstate__`) hold no C++ value yet. pybind11's own loader would hand a function
// fresh storage that was never constructed, whether the object is `self` or an argument; the casters
// here refuse such an object with TypeError wherever pybind11 loads one of the module's classes or
// enums. Every binding source sees these casters before its first use of pybind11: python/ headers
// include pybind11 through this one, and no source may use a listed type before including it (a
// specialisation after first use is ill-formed, and a source without it would load unchecked).

#include <type_traits>
#include <utility>

#include <pybind11/pybind11.h>

namespace core {
struct PresetId;
} // namespace core

namespace python {

class AddressRange;
class CoreManager;
class DeadPixel;
class DeadPixels;
class EbusDevice;
class Image;
class ImageData;
class Palette;
class PixelCoordinates;
class RUDEPacket;
class SnucMatrix;

// TypeError "<Class> object was never constructed: create it by calling <Class>(...)".
[[noreturn]] void refuseUnconstructed(const pybind11::detail::type_info& boundClass);

// Closes what pybind11 leaves open on every class and enum of `module`, once all their attributes are
// defined: a method called through its class with None as `self` raises TypeError instead of running
// on a null object, a class-level property's getter called with anything but its class raises
// TypeError instead of reading it as a class, giving an object of these classes (or of subclasses of
// them) another class raises TypeError by any route instead of letting one class's methods read
// another's storage, and the classes' attributes can no longer be set or deleted. Every function of
// these classes claims the calling thread's storage on entry (core::claimThreadStorage), so an error
// on exhausted memory in a thread's first call raises MemoryError instead of ending the process; and
// every object of these classes (or of subclasses of them) that memory cannot be found for, and every
// other allocation that fails in a call, raises MemoryError instead of ending the process.
void guardClasses(const pybind11::module_& module);

// pybind11's loader of a bound class, refusing an object whose value was never constructed. The
// constructor and `__setstate__` receive the bare instance through another path and still construct.
template <typename T>
class ConstructedInstanceCaster : public pybind11::detail::type_caster_base<T> {
public:
    bool load(pybind11::handle source, bool convert)
    {
        // The instance found (of the class itself, of a subclass, or an implicit conversion's
        // temporary) reaches load_value of the caster named here.
        return this->template load_impl<ConstructedInstanceCaster>(source, convert);
    }

    void load_value(pybind11::detail::value_and_holder&& part)
    {
        if (!part.holder_constructed()) {
            // Raised rather than a failed load, so the caller reads why. No other overload is owed a
            // try: pybind11 loads arguments in order and stops at the first mismatch, so every one
            // before this fits, and an object that was never constructed suits no overload.
            // pybind11 leaves the part's type empty where it is the caster's own.
            refuseUnconstructed(part.type != nullptr ? *part.type : *this->typeinfo);
        }
        pybind11::detail::type_caster_base<T>::load_value(std::move(part));
    }
};

} // namespace python

namespace pybind11::detail {

// Every class the module binds.
template <>
class type_caster<python::AddressRange> : public python::ConstructedInstanceCaster<python::AddressRange> {};
template <>
class type_caster<python::CoreManager> : public python::ConstructedInstanceCaster<python::CoreManager> {};
template <>
class type_caster<python::DeadPixel> : public python::ConstructedInstanceCaster<python::DeadPixel> {};
template <>
class type_caster<python::DeadPixels> : public python::ConstructedInstanceCaster<python::DeadPixels> {};
template <>
class type_caster<python::EbusDevice> : public python::ConstructedInstanceCaster<python::EbusDevice> {};
template <>
class type_caster<python::Image> : public python::ConstructedInstanceCaster<python::Image> {};
template <>
class type_caster<python::ImageData> : public python::ConstructedInstanceCaster<python::ImageData> {};
template <>
class type_caster<python::Palette> : public python::ConstructedInstanceCaster<python::Palette> {};
template <>
class type_caster<python::PixelCoordinates> : public python::ConstructedInstanceCaster<python::PixelCoordinates> {};
template <>
class type_caster<python::RUDEPacket> : public python::ConstructedInstanceCaster<python::RUDEPacket> {};
template <>
class type_caster<python::SnucMatrix> : public python::ConstructedInstanceCaster<python::SnucMatrix> {};
template <>
class type_caster<core::PresetId> : public python::ConstructedInstanceCaster<core::PresetId> {};

// Every enumeration: pybind11 loads an enumeration only as a bound enum class, so all of them are the
// module's enum classes.
template <typename T>
class type_caster<T, std::enable_if_t<std::is_enum_v<T>>> : public python::ConstructedInstanceCaster<T> {};

} // namespace pybind11::detail
