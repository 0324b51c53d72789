# Every class with a pickled state survives every pickling protocol and copy.deepcopy; protocols 0
# and 1 once aborted the interpreter instead of raising or rebuilding the object.
import copy
import pickle

import pytest

import zirude

from support import from_state

SAMPLES = {
    "PixelCoordinates": lambda: zirude.PixelCoordinates(3, 4),
    "DeadPixel": lambda: zirude.DeadPixel(zirude.PixelCoordinates(10, 20)),
    "DeadPixels": lambda: zirude.DeadPixels(),
    "Palette": lambda: zirude.Palette("ramp", [[i, 255 - i, i // 2] for i in range(256)]),
    "PresetId": lambda: zirude.PresetId(zirude.Lens.VAZ_35, zirude.LensVariant.A,
                                        zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1),
    "SnucTable": lambda: zirude.SnucTable([(1.5, 2.5), (3, 4)]),
    "ImageData": lambda: from_state(zirude.ImageData, (zirude.ImageDataType.POST_COLORING, [7] * (2 * 640 * 480))),
    "Image": lambda: from_state(zirude.Image, ([5] * 16, 4, 4, 1700000000123, "ZOZ1280", "S-42", [1, 2, 3], 30.0, True,
                                               False, 31.5, 28.25, 45.0)),
    "gigeDevice": lambda: from_state(zirude.gigeDevice, (2, "00:11:22:33:44:55", "192.0.2.1", "255.255.255.0", None,
                                                         "SN-0042", "id-7", True)),
}


def pickled_classes():
    return sorted(name for name, value in vars(zirude).items()
                  if isinstance(value, type) and hasattr(value, "__setstate__"))


def sample(name):
    cls = getattr(zirude, name)
    if hasattr(cls, "__members__"):
        return next(iter(cls.__members__.values()))
    return SAMPLES[name]()


def plain(value):
    # States may hold other bound objects (a dead pixel holds its coordinates), which compare by identity.
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    if type(value).__module__ == "zirude" and hasattr(value, "__getstate__"):
        return (type(value).__name__, plain(value.__getstate__()))
    return value


@pytest.mark.parametrize("name", pickled_classes())
def test_every_protocol_and_deepcopy_rebuild_the_object(name):
    original = sample(name)
    copies = [pickle.loads(pickle.dumps(original, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    copies += [copy.deepcopy(original), copy.copy(original)]
    for rebuilt in copies:
        assert type(rebuilt) is type(original)
        assert plain(rebuilt) == plain(original)
