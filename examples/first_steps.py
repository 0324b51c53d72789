#!/usr/bin/env python3
"""First steps with a thermal core through zirude.

Connects to a core, prints its identity and a few settings, changes one setting and reads it back,
captures a frame, colourises it with a palette and saves the result as a PPM picture beside the raw
frame (a TIFF file). Each step is reported; a failing step names its error and the steps that need it are
skipped.

    python3 examples/first_steps.py --port /dev/ttyUSB0     # a core on a serial port
    python3 examples/first_steps.py                         # the simulated core of a build tree

Copy this file as the start of your own program.
"""

import argparse
import os
import subprocess
import sys

import zirude

# Each model shows the names it has; the others are left out.
IDENTITY = ["MAIN_FIRMWARE_VERSION", "LOADER_FIRMWARE_VERSION", "SERIAL_NUMBER_CURRENT", "ARTICLE_NUMBER_CURRENT",
            "CORE_TYPE_CURRENT", "SENSOR_TYPE_CURRENT", "PLUGIN_TYPE"]
SETTINGS = ["FRAMERATE_CURRENT", "VIDEO_FORMAT_CURRENT", "PALETTE_INDEX_CURRENT", "NUC_UPDATE_MODE_CURRENT",
            "IMAGE_EQUALIZATION_TYPE_CURRENT"]
# A setting every model lets the user change, with the value written when it is readable.
CHANGE = "PALETTE_INDEX_CURRENT"


class Steps:
    def __init__(self):
        self.failed = False

    def run(self, title, action, *needed):
        """Runs one step, prints its outcome and hands back its result (None when it failed)."""
        if any(result is None for result in needed):
            print(f"- {title}: skipped, an earlier step failed")
            return None
        try:
            result = action()
        except Exception as error:  # every zirude failure is an exception with a readable message
            print(f"- {title}: FAILED: {type(error).__name__}: {error}")
            self.failed = True
            return None
        print(f"- {title}: OK")
        return True if result is None else result


def start_simulator():
    """Starts the simulated core of the build tree on a pseudo-terminal and returns (process, port)."""
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.environ.get("ZIRUDE_SIM_CORE", os.path.join(here, "..", "build", "tests", "zirude_sim_core"))
    if not os.access(program, os.X_OK):
        raise RuntimeError(f"no --port given and no simulated core at {program} (build the tree first)")
    process = subprocess.Popen([program, "dod640"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    port = process.stdout.readline().strip()
    if not port:
        process.kill()
        raise RuntimeError("the simulated core named no port")
    return process, port


def print_properties(core, names):
    for name in names:
        if not core.isPropertyReadable(name):
            continue
        try:
            print(f"    {name} = {core.getPropertyValue(name)}")
        except RuntimeError as error:
            print(f"    {name}: {error}")


def change_setting(core):
    old = core.getPropertyValue(CHANGE)
    low, high = core.getMinAndMaxValidValues(CHANGE) or (old, old)
    new = low if old != low else high
    core.setPropertyValue(CHANGE, new)
    back = core.getPropertyValue(CHANGE)
    print(f"    {CHANGE}: {old} -> {new}, read back {back}")
    if back != new:
        raise RuntimeError(f"{CHANGE} reads back {back} instead of {new}")


def capture(core):
    image = core.captureImage()
    print(f"    {image}")
    return image


def colourise(image, palette):
    """Stretches the frame's values between its darkest and brightest pixel over the palette's colours
    and returns the picture as RGB bytes, row by row."""
    values = image.getData()
    low, high = min(values), max(values)
    colours = palette.getRgb()
    last = len(colours) - 1
    scale = last / (high - low) if high > low else 0
    rgb = bytearray()
    for value in values:
        rgb += bytes(colours[int((value - low) * scale)])
    return bytes(rgb)


def save_ppm(path, width, height, rgb):
    with open(path, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", help="serial port of the core (default: start the simulated core)")
    parser.add_argument("--output", default="first_frame", help="file name stem of the saved pictures")
    arguments = parser.parse_args()

    steps = Steps()
    simulator = None
    port = arguments.port
    if port is None:
        started = steps.run("start the simulated core", start_simulator)
        if started is None:
            return 1
        simulator, port = started
        print(f"    simulated core on {port}")
    try:
        core = zirude.CoreManager()
        connected = steps.run(f"connect to {port}", lambda: core.connectUart(port))
        steps.run("identity", lambda: print_properties(core, IDENTITY), connected)
        steps.run("settings", lambda: print_properties(core, SETTINGS), connected)
        steps.run(f"change {CHANGE} and read it back", lambda: change_setting(core), connected)
        image = steps.run("capture a frame", lambda: capture(core), connected)
        # A palette from black over red and yellow to white; zirude.Palette.load reads one from a file.
        palette = zirude.Palette("iron", [[min(255, 3 * level), max(0, min(255, 3 * level - 255)),
                                           max(0, 3 * level - 510)] for level in range(256)])
        colours = steps.run("colourise it", lambda: colourise(image, palette), image)
        steps.run(f"save {arguments.output}.tiff and {arguments.output}.ppm",
                  lambda: (image.save(arguments.output + ".tiff"),
                           save_ppm(arguments.output + ".ppm", image.getWidth(), image.getHeight(), colours)),
                  image, colours)
        steps.run("disconnect", core.disconnect, connected)
    finally:
        if simulator is not None:
            simulator.stdin.close()
            simulator.wait(timeout=10)
    print("done" if not steps.failed else "finished with errors")
    return 1 if steps.failed else 0


if __name__ == "__main__":
    sys.exit(main())
