# Importing the module: its version and the classes and enums it creates, in order.
import inspect

import zirude

from enum_tables import ENUMS

PROPERTY_ENUMS = [name for name, _ in ENUMS][: [name for name, _ in ENUMS].index("Range") + 1]


def test_version():
    assert zirude.__version__ == "1.10.0-272"


def test_classes_are_created_in_registration_order():
    created = [name for name, value in vars(zirude).items() if inspect.isclass(value)]
    assert created == PROPERTY_ENUMS + [
        "PresetId", "PixelCoordinates", "Image", "ImageDataType", "ImageData", "Palette", "DeadPixel", "DeadPixels", "SnucTable",
        "gigeDevice", "CommonTrigger", "ResetTrigger", "CoreManager"]


def test_unregistered_wrappers_are_absent():
    for name in ("RUDEPacket", "addressRange", "RUDE_STATUS"):
        assert not hasattr(zirude, name)
