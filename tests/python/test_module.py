# Importing the module: its version, the classes and enums it creates, in order, and an import that
# cannot guard those classes failing.
import inspect
import os
import subprocess
import sys
import textwrap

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


# Python drops a new audit hook without a word when an earlier hook answers RuntimeError.
IMPORT_AFTER_A_REFUSING_HOOK = textwrap.dedent("""
    import sys

    def refuse(event, arguments):
        if event == "sys.addaudithook":
            raise RuntimeError("no more hooks")

    sys.addaudithook(refuse)
    import zirude
""")


def test_import_fails_when_the_class_guard_cannot_be_added():
    child = subprocess.run([sys.executable, "-c", IMPORT_AFTER_A_REFUSING_HOOK], capture_output=True, text=True,
                           timeout=60, env={**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__)})
    assert child.returncode == 1
    assert child.stderr.splitlines()[-1] == 'ImportError: zirude cannot guard its classes: an audit hook refused to ' \
        'let it add its own ("sys.addaudithook" answered with RuntimeError)'
