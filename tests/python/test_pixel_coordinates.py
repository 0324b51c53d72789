# PixelCoordinates: 1-based x (column) and y (row), 0 refused, text forms and pickling.
import pickle

import pytest

import zirude
from zirude import PixelCoordinates


def test_texts_and_properties():
    coordinates = PixelCoordinates(3, 7)
    assert (coordinates.x, coordinates.y) == (3, 7)
    assert str(coordinates) == "[3, 7]"
    assert repr(coordinates) == "<PixelCoordinates: [3, 7]>"
    coordinates.x, coordinates.y = 10, 20
    assert str(coordinates) == "[10, 20]"
    assert PixelCoordinates(4294967295, 1).x == 4294967295


@pytest.mark.parametrize("x, y, message", [(0, 0, "x == 0"), (0, 5, "x == 0"), (3, 0, "y == 0")])
def test_zero_is_refused(x, y, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        PixelCoordinates(x, y)
    with pytest.raises(ValueError, match=f"^{message}$"):
        zirude.PixelCoordinates.__new__(PixelCoordinates).__setstate__((x, y))


def test_refused_write_leaves_both_coordinates():
    coordinates = PixelCoordinates(3, 7)
    for name in ("x", "y"):
        with pytest.raises(ValueError, match=f"^{name} == 0$"):
            setattr(coordinates, name, 0)
    assert (coordinates.x, coordinates.y) == (3, 7)


@pytest.mark.parametrize("value", [-1, 2**32, 1.0, "1"])
def test_only_unsigned_32_bit_numbers_convert(value):
    with pytest.raises(TypeError):
        PixelCoordinates(value, 1)


def test_pickling_and_its_refusals():
    loaded = pickle.loads(pickle.dumps(PixelCoordinates(3, 7)))
    assert (loaded.x, loaded.y) == (3, 7)
    assert loaded.__getstate__() == (3, 7)
    blank = PixelCoordinates.__new__(PixelCoordinates)
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        blank.__setstate__((1, 2, 3))
    with pytest.raises(RuntimeError):
        blank.__setstate__((-1, 2))
    with pytest.raises(TypeError):
        blank.__setstate__([1, 2])


def test_equality_is_identity():
    a = PixelCoordinates(1, 1)
    assert a == a and a != PixelCoordinates(1, 1)
