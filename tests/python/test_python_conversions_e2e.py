# Values whose conversion runs Python code (a user's __index__, fractions.Fraction) while another thread
# reads through the same CoreManager, or that call back into it from the conversion itself. Each case
# runs in a child interpreter, so a hang is a failed test rather than a stuck run.
import os
import subprocess
import sys
import textwrap

import pytest

import zirude

SCRIPT = """
import fractions
import sys
import threading

import zirude
import zirude_testing
from sim_core import SimCore

MODEL, INDEX = sys.argv[1], int(sys.argv[2])
# Switch threads as often as the interpreter can, so one switches while a value is converted.
sys.setswitchinterval(1e-6)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        sum(range(200))
        return self.value


with SimCore(MODEL) as core:
    manager = zirude.CoreManager()
    zirude_testing.attachUart(manager, core.port, INDEX)
    done = threading.Event()

    def read():
        while not done.is_set():
            manager.getPropertyValue("PALETTE_INDEX_CURRENT")
            manager.getPropertyValue("GAMMA_CORRECTION_CURRENT")

    reader = threading.Thread(target=read)
    reader.start()
    try:
        for round in range(60):
            manager.setPropertyValue("PALETTE_INDEX_CURRENT", Index(round % 16))
            manager.setPropertyValueAndConfirm("PALETTE_INDEX_CURRENT", Index((round + 1) % 16))
            manager.setPropertyValue("GAMMA_CORRECTION_CURRENT", fractions.Fraction(3, 2))
    finally:
        done.set()
        reader.join()
    assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == 60 % 16
    assert manager.getPropertyValue("GAMMA_CORRECTION_CURRENT") == 1.5

    class Reentrant:
        def __index__(self):
            return (manager.getPropertyValue("PALETTE_INDEX_CURRENT") + 1) % 16

    before = manager.getPropertyValue("PALETTE_INDEX_CURRENT")
    manager.setPropertyValue("PALETTE_INDEX_CURRENT", Reentrant())
    manager.setPropertyValueAndConfirm("PALETTE_INDEX_CURRENT", Reentrant())
    assert manager.getPropertyValue("PALETTE_INDEX_CURRENT") == (before + 2) % 16
    manager.disconnect()
print("finished")
"""


@pytest.mark.parametrize("model, index", [("dod640", 0), ("zoz1280", 2)])
def test_conversions_that_run_python_code_never_hang(model, index):
    path = os.pathsep.join([os.path.dirname(__file__), os.path.dirname(zirude.__file__)])
    try:
        result = subprocess.run([sys.executable, "-c", textwrap.dedent(SCRIPT), model, str(index)],
                                capture_output=True, text=True, timeout=120, env={**os.environ, "PYTHONPATH": path})
    except subprocess.TimeoutExpired:
        pytest.fail("the process hung")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[-1] == "finished"
