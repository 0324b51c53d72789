# Builds objects of the module's classes: those Python cannot construct the way unpickling does, and
# one working sample of every class for tests that walk them all.
import zirude


def blank(name):
    """An object of the module's class `name` that was never constructed, as unpickling first makes one."""
    cls = getattr(zirude, name)
    return cls.__new__(cls)


def refusal(name):
    return f"{name} object was never constructed: create it by calling {name}(...)"


def from_state(cls, state):
    instance = cls.__new__(cls)
    instance.__setstate__(state)
    return instance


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
    "CoreManager": lambda: zirude.CoreManager(),
    "gigeDevice": lambda: from_state(zirude.gigeDevice, (2, "00:11:22:33:44:55", "192.0.2.1", "255.255.255.0", None,
                                                         "SN-0042", "id-7", True)),
}


def plain(value):
    """The value with every bound object replaced by its class name and pickled state: bound objects
    compare by identity, their states by content."""
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    if type(value).__module__ == "zirude" and hasattr(value, "__getstate__"):
        return (type(value).__name__, plain(value.__getstate__()))
    return value


def sample(name):
    """A constructed object of the module's class `name`: an enum's first member, or the sample above."""
    cls = getattr(zirude, name)
    if hasattr(cls, "__members__"):
        return next(iter(cls.__members__.values()))
    return SAMPLES[name]()
