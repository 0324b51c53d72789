# Objects made with Cls.__new__(Cls), as unpickling does before __setstate__, hold no C++ value.
# Wherever pybind11 loads an object of the module's classes or enums, as `self` or as an argument, it
# refuses such an object instead of handing the function memory that was never constructed. Every
# function of every class meets one in the walks of test_class_walks.py; these are the cases where
# one arrives by another road.
import pytest

import zirude
import zirude_testing

from support import blank, from_state, refusal, sample


# Values that reach a cast inside the module through a tuple or an object parameter.
@pytest.mark.parametrize("build, expected", [
    (lambda: from_state(zirude.DeadPixel, (blank("PixelCoordinates"), [])), "PixelCoordinates"),
    (lambda: from_state(zirude.DeadPixel, (zirude.PixelCoordinates(1, 1), [blank("PixelCoordinates")])),
     "PixelCoordinates"),
    (lambda: from_state(zirude.PresetId, (blank("Lens"), zirude.LensVariant.A,
                                          zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1)), "Lens"),
    (lambda: from_state(zirude.ImageData, (blank("ImageDataType"), [0] * (2 * 640 * 480))), "ImageDataType"),
])
def test_a_state_holding_a_never_constructed_object_is_refused(build, expected):
    with pytest.raises(TypeError) as info:
        build()
    assert str(info.value) == refusal(expected)


@pytest.mark.parametrize("key, value, expected", [
    ("PALETTE", lambda: blank("Palette"), "Palette"),
    ("SNUC_TABLE", lambda: blank("SnucTable"), "SnucTable"),
    ("DEAD_PIXELS", lambda: blank("DeadPixels"), "DeadPixels"),
    ("PIXELS", lambda: [zirude.PixelCoordinates(1, 1), blank("PixelCoordinates")], "PixelCoordinates"),
    ("VIDEO_FORMAT", lambda: blank("VideoFormat"), "VideoFormat"),
    ("PRESET", lambda: blank("PresetId"), "PresetId"),
    ("PRESETS", lambda: [sample("PresetId"), blank("PresetId")], "PresetId"),
])
def test_a_never_constructed_property_value_is_refused_and_nothing_is_written(key, value, expected):
    bench = zirude_testing.PropertyBench()
    before = repr(bench.get(key))
    for write in (bench.set, bench.setAndConfirm):
        with pytest.raises(TypeError) as info:
            write(key, value())
        assert str(info.value) == refusal(expected)
    assert repr(bench.get(key)) == before


@pytest.mark.parametrize("cls, call", [
    (zirude.Image, repr),
    (zirude.Palette, str),
    (zirude.Lens, repr),
    (zirude.Lens, hash),
    (zirude.PresetId, lambda preset: setattr(preset, "lens", zirude.Lens.VAZ_35)),
])
def test_a_call_on_an_unconstructed_object_names_the_class(cls, call):
    with pytest.raises(TypeError) as info:
        call(cls.__new__(cls))
    assert str(info.value) == refusal(cls.__name__)


def test_constructed_objects_of_subclasses_still_load_and_other_mismatches_keep_pybind11s_message():
    class Coordinates(zirude.PixelCoordinates):
        pass

    assert zirude.DeadPixel(Coordinates(3, 4)).getCoordinates().x == 3
    with pytest.raises(TypeError) as info:
        zirude.DeadPixel(Coordinates.__new__(Coordinates))
    assert str(info.value) == refusal("PixelCoordinates")
    # An argument that fits no overload before the never-constructed one is reported as pybind11 does.
    with pytest.raises(TypeError, match="^colorizeImageDataToArgb\\(\\): incompatible function arguments"):
        zirude.CoreManager().colorizeImageDataToArgb("ramp", blank("ImageData"))


def test_setstate_still_constructs_and_the_object_then_works():
    blank_coordinates = zirude.PixelCoordinates.__new__(zirude.PixelCoordinates)
    blank_coordinates.__setstate__((3, 4))
    assert (blank_coordinates.x, blank_coordinates.y) == (3, 4)


