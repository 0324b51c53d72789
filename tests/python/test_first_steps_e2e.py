# The first-steps example that setup runs: against the simulated core program it connects, shows the
# core and changes a setting, and its exit status says whether every step passed.
import os
import subprocess
import sys

import zirude

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "first_steps.py")


def test_the_example_reports_each_step_against_the_simulated_core(tmp_path):
    environment = {**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__)}
    result = subprocess.run([sys.executable, EXAMPLE, "--output", str(tmp_path / "frame")], capture_output=True,
                            text=True, timeout=120, cwd=tmp_path, env=environment)
    lines = result.stdout.splitlines()
    for step in ("- start the simulated core: OK", "- identity: OK", "- settings: OK",
                 "- change PALETTE_INDEX_CURRENT and read it back: OK", "- disconnect: OK"):
        assert step in lines, result.stdout + result.stderr
    assert any(line.startswith("- connect to ") and line.endswith(": OK") for line in lines)
    failed = [line for line in lines if ": FAILED: " in line]
    assert (result.returncode, lines[-1]) == ((1, "finished with errors") if failed else (0, "done"))
