# Ctrl-C during a long call: the call keeps the interpreter lock, so the signal is handled whenever the
# call reports progress or asks for a cancel, and the call stops there with KeyboardInterrupt instead of
# running to its end. Each case runs in a child interpreter that a second process interrupts (a thread
# of the child could not run while the call holds the lock), and makes a later call on the same manager.
import os
import subprocess
import sys
import textwrap

import pytest

import zirude

SCRIPT = """
import os
import subprocess
import sys
import time
import zipfile

import zirude
import zirude_testing

manager = zirude.CoreManager()
core = zirude_testing.ThreadedSimCore("{model}")
# A .rerez package: a zip archive whose manifest names the device and a version, in CBOR.
package = os.path.join("{folder}", "update.rerez")
with zipfile.ZipFile(package, "w") as archive:
    archive.writestr("manifest.cbor", b"\\xa2\\x66device\\x67ZOZ1280\\x67version\\x651.2.3")
{setup}
subprocess.Popen(["sh", "-c", f"sleep 1; kill -INT {{os.getpid()}}"])
start = time.monotonic()
try:
    {call}
except KeyboardInterrupt:
    print(f"interrupted {{time.monotonic() - start:.1f}}")
else:
    print("finished")
{later}
print(manager.getPropertyValue("PALETTE_INDEX_CURRENT"))
manager.disconnect()
core.stop()
"""

CASES = {
    # A port on which nothing ever answers: the scan would try it at every rate with every model, 5 s
    # of unanswered requests per identification read, 45 s in all.
    "dead port scan": ("dod640", "master, slave = os.openpty()", "manager.connectUart(os.ttyname(slave))",
                       "manager.connectUart(core.port)"),
    # The core reports the same running step for ever: the watch would give up after 120 s.
    "stalled update": ("zoz1280", "manager.connectUart(core.port)\ncore.stallUpdates()",
                       "manager.updateFirmware(package)", ""),
    # The core never enters update mode: the update would fail after 10 s.
    "failing update": ("zoz1280", "manager.connectUart(core.port)\ncore.refuseUpdateMode()",
                       "manager.updateFirmware(package)", ""),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_ctrl_c_stops_a_long_call_within_seconds(case, tmp_path):
    model, setup, call, later = CASES[case]
    script = textwrap.dedent(SCRIPT).format(model=model, folder=tmp_path, setup=setup, call=call, later=later)
    path = os.pathsep.join([os.path.dirname(__file__), os.path.dirname(zirude.__file__)])
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=150,
                            env={**os.environ, "PYTHONPATH": path})
    assert result.returncode == 0, result.stderr
    outcome, elapsed, palette = result.stdout.split()
    assert outcome == "interrupted"
    # The signal comes after 1 s; the call stops within about a second of it (generous for loaded
    # machines).
    assert float(elapsed) < 5.0
    # The manager still serves the core.
    assert palette == "0"
