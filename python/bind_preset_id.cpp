/*
 * Binds core::PresetId to Python as PresetId directly, with no wrapper class. It has four
 * enum-item fields: lens, lens variant, preset version and range. __repr__ and __str__ list the
 * fields' identifiers, and pickling stores the four items as a tuple.
 */
#include "python/preset_id.h"

#include <string>
#include <type_traits>
#include <utility>

#include "core/base/format.h"
#include "core/types/enum_holder.h"
#include "core/types/enumerations.h"
#include "core/types/preset_id.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

namespace {

// The four parts by identifier; an item outside its table raises "invalid map<K, T> key".
std::string presetText(const char* pattern, const core::PresetId& preset)
{
    // The argument order must match the pattern's placeholders: lens, lensVariant, presetVersion,
    // range.
    return core::format(pattern, core::identifierOf(core::Lens::nameTable, preset.lens),
                        core::identifierOf(core::LensVariant::nameTable, preset.lensVariant),
                        core::identifierOf(core::PresetVersion::nameTable, preset.presetVersion),
                        core::identifierOf(core::Range::nameTable, preset.range));
}

// A field read hands out a value of its own: a reference into the identifier would change with a
// later write to the field and would be the same object on every read.
template <auto Member>
void defineField(py::class_<core::PresetId>& cls, const char* name)
{
    using Field = std::remove_cvref_t<decltype(std::declval<core::PresetId&>().*Member)>;
    // Field is the member's own type with const and reference removed, so the setter takes the
    // item by value, and the getter's lambda returns a copy.
    cls.def_property(
        name, [](const core::PresetId& self) { return self.*Member; },
        [](core::PresetId& self, Field value) { self.*Member = value; });
}

} // namespace

void registerPresetIdClass(const py::module_& module)
{
    registerTypeOnce<core::PresetId>("PresetId", [&module] {
        py::class_<core::PresetId> cls(module, "PresetId");
        // The four items are taken positionally, with no keyword names, in the same order as the
        // pickled state.
        cls.def(py::init([](core::Lens::Item lens, core::LensVariant::Item variant, core::PresetVersion::Item version,
                            core::Range::Item range) { return core::PresetId{lens, variant, version, range}; }));
        // Each instantiation binds one member pointer, giving one Python property per field.
        defineField<&core::PresetId::lens>(cls, "lens");
        defineField<&core::PresetId::lensVariant>(cls, "lensVariant");
        defineField<&core::PresetId::presetVersion>(cls, "presetVersion");
        defineField<&core::PresetId::range>(cls, "range");
        cls.def("__repr__",
                [](const core::PresetId& self) {
                    return presetText("<PresetId: lens {}, lensVariant {}, presetVersion {}, range {}>", self);
                })
            .def("__str__",
                 [](const core::PresetId& self) {
                     return presetText("PresetId: lens {}, lensVariant {}, presetVersion {}, range {}", self);
                 })
            .def(py::pickle(
                [](const core::PresetId& self) {
                    // The items go into the state as enum values, so pickling and unpickling need
                    // the four item types registered with pybind11.
                    return resultTuple(self.lens, self.lensVariant, self.presetVersion, self.range);
                },
                [](const py::tuple& state) {
                    // Only a tuple of exactly four items is accepted.
                    checkStateSize(state, {4});
                    return core::PresetId{state[0].cast<core::Lens::Item>(), state[1].cast<core::LensVariant::Item>(),
                                          state[2].cast<core::PresetVersion::Item>(),
                                          state[3].cast<core::Range::Item>()};
                }));
    });
}

} // namespace python
