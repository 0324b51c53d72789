# The simulated core as a separate program on a pseudo-terminal, for tests that drive it through
# CoreManager. The module holds the interpreter lock through every device call, so the core must
# never be served from a thread of the test process.
import os
import subprocess

SIM_CORE = os.environ.get(
    "ZIRUDE_SIM_CORE",
    os.path.join(os.path.dirname(__file__), "..", "..", "build", "tests", "zirude_sim_core"))


class SimCore:
    """Starts the simulated core as `model` ("dod640" or "zoz1280"); `port` is its serial port."""

    def __init__(self, model):
        self.process = subprocess.Popen([SIM_CORE, model], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = self.process.stdout.readline().strip()
        if not self.port:
            self.process.kill()
            raise RuntimeError(f"the simulated core {model} named no port")

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
