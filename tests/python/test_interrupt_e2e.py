# Ctrl-C during a long call: the call keeps the interpreter lock, so the signal is handled at the call's
# progress points, and the call stops there with KeyboardInterrupt instead of running to its end. Each
# case runs in a child interpreter that a second process interrupts.
import os
import subprocess
import sys
import textwrap

import zirude

SCRIPT = """
import os
import subprocess
import sys
import time

import zirude

# A port on which nothing ever answers: the scan would try it at every rate with every model.
master, slave = os.openpty()
manager = zirude.CoreManager()
subprocess.Popen(["sh", "-c", f"sleep 1; kill -INT {os.getpid()}"])
start = time.monotonic()
try:
    manager.connectUart(os.ttyname(slave))
except KeyboardInterrupt:
    print(f"interrupted {time.monotonic() - start:.1f}")
else:
    print("finished")
"""


def test_ctrl_c_stops_a_port_scan():
    path = os.pathsep.join([os.path.dirname(__file__), os.path.dirname(zirude.__file__)])
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(SCRIPT)], capture_output=True, text=True,
                            timeout=120, env={**os.environ, "PYTHONPATH": path})
    assert result.returncode == 0, result.stderr
    outcome, *elapsed = result.stdout.split()
    assert outcome == "interrupted"
    # The scan of the one port would try three rates for about 45 s; it stops at the next attempt.
    assert float(elapsed[0]) < 25.0
