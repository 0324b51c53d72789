# Objects made with Cls.__new__(Cls), as unpickling does before __setstate__, hold no C++ value: every
# method and property refuses them instead of working on memory that was never constructed.
import pytest

import zirude

# What constructs an object, and so must accept one that is not yet constructed.
CONSTRUCTORS = {"__init__", "__new__", "__setstate__"}


def classes():
    return sorted(name for name, value in vars(zirude).items() if isinstance(value, type))


def members(cls):
    """The methods and instance properties the class defines, by name (class-level ones need no object)."""
    for name, value in vars(cls).items():
        if name in CONSTRUCTORS:
            continue
        if type(value) is property or type(value).__name__ == "instancemethod":
            yield name, value


@pytest.mark.parametrize("name", classes())
def test_every_member_refuses_an_object_that_was_never_constructed(name):
    cls = getattr(zirude, name)
    checked = []
    for member, value in members(cls):
        blank = cls.__new__(cls)
        with pytest.raises((TypeError, RuntimeError)):
            if type(value) is property:
                getattr(blank, member)
            else:
                getattr(blank, member)()
        checked.append(member)
    assert checked


@pytest.mark.parametrize("cls, call", [
    (zirude.Image, repr),
    (zirude.Image, lambda image: image.getWidth()),
    (zirude.DeadPixels, lambda pixels: pixels.getDeadPixelsList()),
    (zirude.CoreManager, lambda manager: manager.getPropertyIds()),
    (zirude.Palette, str),
    (zirude.PresetId, lambda preset: setattr(preset, "lens", zirude.Lens.VAZ_35)),
])
def test_a_call_on_an_unconstructed_object_names_the_class(cls, call):
    with pytest.raises(TypeError, match=f"^{cls.__name__} object was never constructed"):
        call(cls.__new__(cls))


def test_setstate_still_constructs_and_the_object_then_works():
    blank = zirude.PixelCoordinates.__new__(zirude.PixelCoordinates)
    blank.__setstate__((3, 4))
    assert (blank.x, blank.y) == (3, 4)
