# Ctrl-C during a long call: the call keeps the interpreter lock and its transactions hold a property
# set's lock, so the interrupt is only noted whenever the call reports progress or asks for a cancel;
# the call stops there instead of running to its end, and the SIGINT handler runs once the call has
# let go of every lock. Each case runs in a child interpreter that a second process interrupts (a
# thread of the child could not run while the call holds the lock), with a time limit, since a
# handler run under the call's lock would hang it; then it makes a later call on the same manager.
import os
import subprocess
import sys
import textwrap

import pytest

import zirude

SCRIPT = """
import os
import signal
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


def setBits(address, bits):
    word = int.from_bytes(core.peek(address, 4), "little")
    core.poke(address, (word | bits).to_bytes(4, "little"))


class Stop(Exception):
    pass


handled = []


def reads(signum, frame):
    handled.append(manager.getPropertyValue("PALETTE_INDEX_CURRENT"))


def readsAndRaises(signum, frame):
    reads(signum, frame)
    raise Stop()


def disconnects(signum, frame):
    handled.append("disconnected")
    manager.disconnect()


# Python's own handler is installed explicitly: a child started in the background ignores SIGINT.
handler = {{"default": signal.default_int_handler, "reads": reads, "reads and raises": readsAndRaises,
           "disconnects": disconnects}}["{handler}"]
{setup}
signal.signal(signal.SIGINT, handler)
subprocess.Popen(["sh", "-c", f"sleep 1; kill -INT {{os.getpid()}}"])
start = time.monotonic()
try:
    {call}
except BaseException as error:
    outcome = type(error).__name__
else:
    outcome = "finished"
print(outcome, f"{{time.monotonic() - start:.1f}}", len(handled))
{later}
if handler is disconnects:
    manager.connectUart(core.port)
print(manager.getPropertyValue("PALETTE_INDEX_CURRENT"))
manager.disconnect()
core.stop()
"""

# name: (model, set-up, long call, what a later call needs first)
CASES = {
    # A port on which nothing ever answers: the scan would try it at every rate with every model, 5 s
    # of unanswered requests per identification read, 45 s in all.
    "dead port scan": ("dod640", "master, slave = os.openpty()", "manager.connectUart(os.ttyname(slave))",
                       "manager.connectUart(core.port)"),
    # The same port at one rate: each model's identification would wait 4.5 s.
    "dead port at one rate": ("dod640", "master, slave = os.openpty()",
                              "manager.connectUart(os.ttyname(slave), zirude.Baudrate.B_115200)",
                              "manager.connectUart(core.port)"),
    # The core reports the same running step for ever: the watch would give up after 120 s.
    "stalled update": ("zoz1280", "manager.connectUart(core.port)\ncore.stallUpdates()",
                       "manager.updateFirmware(package)", ""),
    # The core never enters update mode: the update would fail after 10 s.
    "failing update": ("zoz1280", "manager.connectUart(core.port)\ncore.refuseUpdateMode()",
                       "manager.updateFirmware(package)", ""),
    # 40 frames take half a minute through the simulated line. (The simulated core records every frame
    # within the trigger's write; 255 would take most of the write's 1 s deadline on a busy machine.)
    "long capture": ("dod640", "manager.connectUart(core.port)", "manager.captureImages(40)", ""),
    # Cores that never finish a trigger (the trigger-running bit of the status word stays set) or a
    # save (the group's dirty flags stay set): each wait would give up after 10 s.
    "unfinished NUC update": ("dod640", "manager.connectUart(core.port)\nsetBits(0xC, 1 << 11)",
                              "manager.runNucOffsetUpdate()", ""),
    "unfinished common trigger": ("zoz1280", "manager.connectUart(core.port)\nsetBits(0x8, 1 << 2)",
                                  "manager.activateCommonTrigger(zirude.CommonTrigger.NUC_OFFSET_UPDATE)", ""),
    "unfinished group save": ("zoz1280", "manager.connectUart(core.port)\nsetBits(0xB00, 0xFFFFFFFF)",
                              "manager.savePersistanceGroup(zirude.PersistenceGroup.ALL)", ""),
}

# What the call raises per handler: the default handler's KeyboardInterrupt, the program's own
# exception, or, when the program's handler returns, the call's own cancellation error.
OUTCOMES = {"default": "KeyboardInterrupt", "reads": "RuntimeError", "reads and raises": "Stop",
            "disconnects": "RuntimeError"}

RUNS = [(case, "default") for case in sorted(CASES)] + [
    (case, handler) for case in ("long capture", "stalled update")
    for handler in ("reads", "reads and raises", "disconnects")]


@pytest.mark.parametrize("case, handler", RUNS)
def test_ctrl_c_stops_a_long_call_within_seconds(case, handler, tmp_path):
    model, setup, call, later = CASES[case]
    script = textwrap.dedent(SCRIPT).format(model=model, folder=tmp_path, setup=setup, call=call, later=later,
                                            handler=handler)
    path = os.pathsep.join([os.path.dirname(__file__), os.path.dirname(zirude.__file__)])
    try:
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                                env={**os.environ, "PYTHONPATH": path})
    except subprocess.TimeoutExpired:
        pytest.fail("the process hung")
    assert result.returncode == 0, result.stderr
    outcome, elapsed, handled, palette = result.stdout.split()
    assert outcome == OUTCOMES[handler]
    # The signal comes after 1 s; the call stops within about a second of it (generous for loaded
    # machines).
    assert float(elapsed) < 5.0
    # A program's own handler ran once, after the call let go of the manager.
    assert int(handled) == (0 if handler == "default" else 1)
    # The manager still serves the core.
    assert palette == "0"
