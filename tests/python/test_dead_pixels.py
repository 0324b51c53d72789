# DeadPixel and DeadPixels: replacement rules, insertion rules of the list, recomputed replacements
# and pickling.
import pickle

import pytest

from zirude import DeadPixel, DeadPixels, PixelCoordinates


def at(x, y):
    return PixelCoordinates(x, y)


def dead(x, y, *replacements):
    pixel = DeadPixel(x, y)
    for rx, ry in replacements:
        assert pixel.addReplacement(at(rx, ry))
    return pixel


def listed(dead_pixels):
    return [str(pixel) for pixel in dead_pixels.getDeadPixelsList()]


@pytest.mark.parametrize("x, y, message", [(0, 0, "x == 0"), (5, 0, "y == 0")])
def test_zero_coordinates_are_refused(x, y, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        DeadPixel(x, y)


def test_replacements_at_most_two_distinct_sorted_by_row_then_column():
    pixel = DeadPixel(at(10, 20))
    assert pixel.addReplacement(at(11, 20)) and pixel.addReplacement(at(30, 19))
    assert not pixel.addReplacement(at(11, 20))
    assert not pixel.addReplacement(at(9, 20))
    assert [str(r) for r in pixel.getReplacements()] == ["[30, 19]", "[11, 20]"]
    assert str(pixel) == "[10, 20]x([30, 19], [11, 20])"
    assert not pixel.removeReplacement(at(9, 20))
    assert pixel.removeReplacement(at(30, 19))
    assert repr(pixel) == "<DeadPixel [10, 20]x([11, 20])>"
    pixel.clearReplacements()
    assert str(pixel) == "[10, 20]x()" and str(pixel.getCoordinates()) == "[10, 20]"


@pytest.mark.parametrize(
    "existing, inserted, message",
    [
        ([], dead(5, 5, (5, 5)), "Invalid replacement!"),
        ([dead(5, 5)], dead(5, 5, (5, 5)), "Dead pixel not found!"),
        ([dead(7, 7)], dead(5, 5, (7, 7)), "Dead pixel not found!"),
        ([], dead(641, 1), "Invalid coordinates!"),
        ([], dead(1, 481), "Invalid coordinates!"),
        ([], dead(1, 1, (1, 481)), "Invalid coordinates!"),
        ([dead(1, 1, (2, 2)), dead(3, 3, (2, 2))], dead(2, 1, (2, 2)), "Invalid replacements!"),
    ],
)
def test_refused_insertion_leaves_the_list(existing, inserted, message):
    dead_pixels = DeadPixels()
    for pixel in existing:
        dead_pixels.insertDeadPixel(pixel)
    before = listed(dead_pixels)
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        dead_pixels.insertDeadPixel(inserted)
    assert listed(dead_pixels) == before


def test_insertion_replaces_and_stops_a_new_dead_pixel_from_serving():
    dead_pixels = DeadPixels()
    dead_pixels.insertDeadPixel(dead(10, 10, (11, 10), (9, 10)))
    dead_pixels.insertDeadPixel(dead(12, 10, (11, 10)))
    dead_pixels.insertDeadPixel(dead(11, 10))
    assert listed(dead_pixels) == ["[10, 10]x([9, 10])", "[11, 10]x()", "[12, 10]x()"]
    dead_pixels.insertDeadPixel(dead(10, 10, (10, 11)))
    assert listed(dead_pixels) == ["[10, 10]x([10, 11])", "[11, 10]x()", "[12, 10]x()"]
    assert repr(dead_pixels) == str(dead_pixels) == "<DeadPixels: 3x>"
    assert dead_pixels.eraseDeadPixel(at(11, 10)) and not dead_pixels.eraseDeadPixel(at(11, 10))
    assert listed(dead_pixels) == ["[10, 10]x([10, 11])", "[12, 10]x()"]


def test_listed_pixels_are_copies():
    dead_pixels = DeadPixels()
    dead_pixels.insertDeadPixel(dead(4, 4))
    copy = dead_pixels.getDeadPixelsList()[0]
    copy.addReplacement(at(5, 4))
    assert listed(dead_pixels) == ["[4, 4]x()"]
    dead_pixels.insertDeadPixel(copy)
    assert listed(dead_pixels) == ["[4, 4]x([5, 4])"]


def test_recomputed_replacements_are_one_healthy_pixel_each():
    empty = DeadPixels()
    empty.recomputeReplacements()
    assert repr(empty) == "<DeadPixels: 0x>" and not empty.eraseDeadPixel(at(1, 1))
    dead_pixels = DeadPixels()
    cluster = [(x, y) for x in range(100, 103) for y in range(50, 52)] + [(1, 1), (640, 480)]
    for x, y in cluster:
        dead_pixels.insertDeadPixel(DeadPixel(x, y))
    dead_pixels.recomputeReplacements()
    positions = set(cluster)
    for pixel in dead_pixels.getDeadPixelsList():
        (replacement,) = pixel.getReplacements()
        assert (replacement.x, replacement.y) not in positions
        assert 1 <= replacement.x <= 640 and 1 <= replacement.y <= 480


def test_pickling_a_dead_pixel_offers_each_replacement():
    pixel = dead(10, 20, (9, 20), (11, 20))
    loaded = pickle.loads(pickle.dumps(pixel))
    assert str(loaded) == str(pixel)
    three = DeadPixel.__new__(DeadPixel)
    three.__setstate__((at(10, 20), [at(5, 5), at(1, 1), at(3, 3), at(1, 1)]))
    assert str(three) == "[10, 20]x([1, 1], [5, 5])"
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        DeadPixel.__new__(DeadPixel).__setstate__((at(1, 1),))
    with pytest.raises(RuntimeError):
        DeadPixel.__new__(DeadPixel).__setstate__(((1, 1), []))


def test_pickling_a_list_rebuilds_it_for_640_by_480():
    dead_pixels = DeadPixels()
    dead_pixels.insertDeadPixel(dead(10, 10, (11, 10)))
    dead_pixels.insertDeadPixel(dead(640, 480))
    assert listed(pickle.loads(pickle.dumps(dead_pixels))) == listed(dead_pixels)
    with pytest.raises(RuntimeError, match="^Invalid coordinates!$"):
        DeadPixels.__new__(DeadPixels).__setstate__([dead(1280, 1024)])
    with pytest.raises(TypeError):
        DeadPixels.__new__(DeadPixels).__setstate__((1, 2))
