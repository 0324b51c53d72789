# The first-steps example that setup runs: against the simulated core program every step passes, from
# connecting to saving the colourised frame, every property it shows has a value, and the exit status
# says so.
import importlib.util
import os
import subprocess
import sys

import zirude

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "first_steps.py")


def shown_properties():
    found = importlib.util.spec_from_file_location("first_steps", EXAMPLE)
    example = importlib.util.module_from_spec(found)
    found.loader.exec_module(example)
    return example.IDENTITY + example.SETTINGS


def test_the_example_reports_each_step_against_the_simulated_core(tmp_path):
    environment = {**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__)}
    result = subprocess.run([sys.executable, EXAMPLE, "--output", str(tmp_path / "frame")], capture_output=True,
                            text=True, timeout=120, cwd=tmp_path, env=environment)
    lines = result.stdout.splitlines()
    for step in ("- start the simulated core: OK", "- identity: OK", "- settings: OK",
                 "- change PALETTE_INDEX_CURRENT and read it back: OK", "- capture a frame: OK",
                 "- colourise it: OK", "- disconnect: OK"):
        assert step in lines, result.stdout + result.stderr
    assert any(line.startswith("- connect to ") and line.endswith(": OK") for line in lines)
    # A Dod640 shows each of them; an error would take the place of the value.
    for name in shown_properties():
        assert any(line.startswith(f"    {name} = ") for line in lines), result.stdout
    assert (result.returncode, lines[-1]) == (0, "done"), result.stdout + result.stderr
    ppm = (tmp_path / "frame.ppm").read_bytes()
    assert ppm.startswith(b"P6\n640 480\n255\n") and len(ppm) == len(b"P6\n640 480\n255\n") + 640 * 480 * 3
    assert (tmp_path / "frame.tiff").stat().st_size > 640 * 480
