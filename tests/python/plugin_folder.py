# A new interpreter whose zirude module lies in a folder beside the fake hardware plug-ins, which the
# module loads from its own folder. The test process's module has none beside it.
import os
import subprocess
import sys
import textwrap

import zirude

PLUGIN_DIR = os.environ.get(
    "ZIRUDE_TEST_PLUGIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "tests", "plugins"))


def run_beside_plugins(folder, code, environment=None):
    """Runs `code` with the module and the plug-ins linked into `folder`; gives the finished process."""
    os.symlink(zirude.__file__, folder / os.path.basename(zirude.__file__))
    for name in ("libEbusPlugin.so", "libDevOradiz.so"):
        os.symlink(os.path.join(PLUGIN_DIR, name), folder / name)
    path = os.pathsep.join([str(folder), os.path.dirname(__file__)])
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          env={**os.environ, "PYTHONPATH": path, **(environment or {})}, timeout=60)
