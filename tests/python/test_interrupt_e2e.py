# Ctrl-C during a long call: the call keeps the interpreter lock and its transactions hold a property
# set's lock, so the interrupt is only noted whenever the call reports progress or asks for a cancel;
# the call stops there instead of running to its end, and the SIGINT handler runs once the call has
# let go of every lock, once per Ctrl-C. Each case runs in a child interpreter that a second process
# interrupts (a thread of the child could not run while the call holds the lock), with a time limit,
# since a handler run under the call's lock would hang it; then it makes a later call on the same
# manager.
import json
import os
import signal
import subprocess
import sys
import textwrap

import pytest

import zirude

SCRIPT = """
import asyncio
import json
import os
import signal
import socket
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


def counts(signum, frame):
    handled.append(signum)


def countsAndRaises(signum, frame):
    counts(signum, frame)
    raise Stop()


def reads(signum, frame):
    handled.append(manager.getPropertyValue("PALETTE_INDEX_CURRENT"))


def readsAndRaises(signum, frame):
    reads(signum, frame)
    raise Stop()


def disconnects(signum, frame):
    handled.append("disconnected")
    manager.disconnect()


def call():
    {call}


{setup}
# Every SIGINT writes one byte to the wakeup socket. An asyncio loop takes the socket over: it reads
# the bytes and schedules its callback once per byte.
wakeup, wakeupPeer = socket.socketpair()
wakeupPeer.setblocking(False)
loop = None
if "{handler}" == "asyncio":
    loop = asyncio.new_event_loop()
    loop.add_signal_handler(signal.SIGINT, handled.append, "callback")
else:
    wakeup.setblocking(False)
    signal.set_wakeup_fd(wakeup.fileno())
    # Python's own handler is installed explicitly: a child started in the background ignores SIGINT.
    signal.signal(signal.SIGINT, {{"default": signal.default_int_handler, "counts": counts,
                                  "counts and raises": countsAndRaises, "reads": reads,
                                  "reads and raises": readsAndRaises, "disconnects": disconnects}}["{handler}"])


async def callInLoop():
    try:
        call()
    finally:
        # The loop handles the signal once the call let go of it.
        await asyncio.sleep(0.2)


subprocess.Popen(["sh", "-c", f"sleep {delay}; kill -INT {{os.getpid()}}"])
start = time.monotonic()
try:
    loop.run_until_complete(callInLoop()) if loop else call()
except BaseException as error:
    outcome = [type(error).__name__, str(error)]
else:
    outcome = ["finished", ""]
report = {{"outcome": outcome, "elapsed": time.monotonic() - start, "handled": len(handled),
          "connected": manager.getPortName() != ""}}
try:
    # The signal numbers written.
    report["wakeups"] = None if loop else list(wakeupPeer.recv(16))
except BlockingIOError:
    report["wakeups"] = []
{later}
if "{handler}" == "disconnects":
    manager.connectUart(core.port)
report["palette"] = manager.getPropertyValue("PALETTE_INDEX_CURRENT")
manager.disconnect()
core.stop()
print(json.dumps(report))
"""

# name: (model, set-up, long call, what a later call needs first, the call's error when a program's
# handler returns)
CASES = {
    # A port on which nothing ever answers: the scan would try it at every rate with every model, 5 s
    # of unanswered requests per identification read, 45 s in all. Cancelled, it has failed to connect.
    "dead port scan": ("dod640", "master, slave = os.openpty()", "manager.connectUart(os.ttyname(slave))",
                       "manager.connectUart(core.port)", "Connect failed."),
    "dead ports scan": ("dod640", "ports = [os.ttyname(os.openpty()[1]) for _ in range(2)]",
                        "zirude_testing.scanUartPorts(manager, ports)", "manager.connectUart(core.port)",
                        "Error, unable to connect to any port."),
    # The same port at one rate: each model's identification would wait 4.5 s.
    "dead port at one rate": ("dod640", "master, slave = os.openpty()",
                              "manager.connectUart(os.ttyname(slave), zirude.Baudrate.B_115200)",
                              "manager.connectUart(core.port)", "Connect failed."),
    # The core reports the same running step for ever: the watch would give up after 120 s.
    "stalled update": ("zoz1280", "manager.connectUart(core.port)\ncore.stallUpdates()",
                       "manager.updateFirmware(package)", "", "Unable to determine firmware update result."),
    # The core never enters update mode: the update would fail after 10 s.
    "failing update": ("zoz1280", "manager.connectUart(core.port)\ncore.refuseUpdateMode()",
                       "manager.updateFirmware(package)", "", None),
    # 40 frames take half a minute through the simulated line. (The simulated core records every frame
    # within the trigger's write; 255 would take most of the write's 1 s deadline on a busy machine.)
    "long capture": ("dod640", "manager.connectUart(core.port)", "manager.captureImages(40)", "",
                     "Image capture failed!"),
    # Cores that never finish a trigger (the trigger-running bit of the status word stays set) or a
    # save (the group's dirty flags stay set): each wait would give up after 10 s.
    "unfinished NUC update": ("dod640", "manager.connectUart(core.port)\nsetBits(0xC, 1 << 11)",
                              "manager.runNucOffsetUpdate()", "", None),
    "unfinished common trigger": ("zoz1280", "manager.connectUart(core.port)\nsetBits(0x8, 1 << 2)",
                                  "manager.activateCommonTrigger(zirude.CommonTrigger.NUC_OFFSET_UPDATE)", "",
                                  None),
    "unfinished group save": ("zoz1280", "manager.connectUart(core.port)\nsetBits(0xB00, 0xFFFFFFFF)",
                              "manager.savePersistanceGroup(zirude.PersistenceGroup.ALL)", "", None),
}

# What the call raises per handler: the default handler's KeyboardInterrupt, the program's own
# exception, or, when the program's handler returns (an asyncio loop's among them), the call's own
# cancellation error.
OUTCOMES = {"default": "KeyboardInterrupt", "counts": "RuntimeError", "counts and raises": "Stop",
            "reads": "RuntimeError", "reads and raises": "Stop", "disconnects": "RuntimeError",
            "asyncio": "RuntimeError"}
SCANS = ("dead port scan", "dead ports scan")
# Calls that connect: once cancelled, nothing is connected.
CONNECTS = SCANS + ("dead port at one rate",)

# (case, handler, seconds until the SIGINT)
RUNS = ([(case, "default", 1) for case in sorted(CASES) if case not in SCANS] +
        [(case, handler, 1) for case in ("long capture", "stalled update")
         for handler in ("reads", "reads and raises", "disconnects")] +
        [("long capture", "asyncio", 1)] +
        # A scan interrupted early and late in its first try, with the default handler and with a
        # program's handler that only counts (one that read a property would raise: nothing is
        # connected).
        [("dead port scan", handler, delay) for handler in ("default", "counts") for delay in (0.5, 2)] +
        [("dead port scan", "counts and raises", 1), ("dead ports scan", "counts", 1)])


@pytest.mark.parametrize("case, handler, delay", RUNS)
def test_ctrl_c_stops_a_long_call_within_seconds(case, handler, delay, tmp_path):
    model, setup, call, later, cancelled = CASES[case]
    script = textwrap.dedent(SCRIPT).format(model=model, folder=tmp_path, setup=setup, call=call, later=later,
                                            handler=handler, delay=delay)
    path = os.pathsep.join([os.path.dirname(__file__), os.path.dirname(zirude.__file__)])
    try:
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                                env={**os.environ, "PYTHONPATH": path})
    except subprocess.TimeoutExpired:
        pytest.fail("the process hung")
    assert result.returncode == 0, result.stderr
    report = json.loads(result.stdout)
    error, message = report["outcome"]
    assert error == OUTCOMES[handler]
    if error == "RuntimeError":
        assert message == cancelled
    # The call stops within about a second of the signal (generous for loaded machines).
    assert report["elapsed"] < delay + 4.0
    # One Ctrl-C is one wakeup byte, and a program's own handler (or asyncio's callback) ran once, after
    # the call let go of the manager.
    assert report["wakeups"] == (None if handler == "asyncio" else [signal.SIGINT])
    assert report["handled"] == (0 if handler == "default" else 1)
    # A cancelled connect leaves nothing connected; other calls keep their link unless the handler cut
    # it.
    assert report["connected"] == (case not in CONNECTS and handler != "disconnects")
    # The manager still serves the core.
    assert report["palette"] == 0
