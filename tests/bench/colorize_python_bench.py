#!/usr/bin/env python3
# Colourising one 1280 x 1024 16-bit frame from Python through the core manager, against the same work
# in numpy with a lookup table (stretch over the frame's own minimum and maximum, palette lookup,
# packed 32-bit BGRA pixels as bytes), and against the floor: a copy of the output bytes. Rounds
# alternate so a busy neighbour slows all alike; the figures are ratios, min and median over rounds.
# Not run by ctest. Run it by hand from a build:
#   PYTHONPATH=build/python /usr/bin/python3 tests/bench/colorize_python_bench.py [rounds]
import statistics
import sys
import time

import numpy as np

import zirude
from zirude import ImageData, ImageDataType, Palette

WIDTH, HEIGHT = 1280, 1024


def manager():
    # The public class once it is in the module; until then the test module's manager, which runs the
    # same members.
    if hasattr(zirude, "CoreManager"):
        return zirude.CoreManager()
    import zirude_testing
    return zirude_testing.StreamBench().manager()


def sensor_frame():
    # A gentle gradient around a 14-bit working point plus a little noise, like a sensor frame.
    rows, columns = np.mgrid[0:HEIGHT, 0:WIDTH]
    noise = np.random.default_rng(1).integers(0, 16, size=(HEIGHT, WIDTH))
    return (7000 + rows + columns + noise).astype("<u2")


def numpy_bgra(values, lut):
    low, high = int(values.min()), int(values.max())
    index = ((values - low).astype(np.float32) / np.float32(high - low) * np.float32(255)).astype(np.int32)
    np.clip(index, 0, 255, out=index)
    return lut[index].tobytes()


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    values = sensor_frame()
    rgb = [[i, (i * 3) % 256, 255 - i] for i in range(256)]
    palette = Palette("bench", rgb)
    frame = ImageData.__new__(ImageData)
    frame.__setstate__((ImageDataType.PRE_IGC, list(values.tobytes()), WIDTH, HEIGHT))
    table = np.array(rgb, dtype=np.uint32)
    lut = (np.uint32(255) << 24) | (table[:, 0] << 16) | (table[:, 1] << 8) | table[:, 2]
    core = manager()

    ours = core.colorizeImageDataToBgra(palette, frame)
    theirs = numpy_bgra(values, lut)
    if ours != theirs:
        sys.exit("the two conversions disagree")

    timings = {"manager": [], "numpy": [], "floor": []}
    for _ in range(rounds):
        start = time.perf_counter()
        core.colorizeImageDataToBgra(palette, frame)
        middle = time.perf_counter()
        numpy_bgra(values, lut)
        end = time.perf_counter()
        bytearray(ours)
        after = time.perf_counter()
        timings["manager"].append(middle - start)
        timings["numpy"].append(end - middle)
        timings["floor"].append(after - end)

    def ratio(a, b):
        per_round = [x / y for x, y in zip(timings[a], timings[b])]
        return min(timings[a]) / min(timings[b]), statistics.median(per_round)

    for name in timings:
        print(f"{name:8s} min {min(timings[name]) * 1e3:8.2f} ms  median {statistics.median(timings[name]) * 1e3:8.2f} ms")
    for a, b in (("manager", "numpy"), ("manager", "floor"), ("numpy", "floor")):
        low, median = ratio(a, b)
        print(f"{a}/{b}: ratio of minimums {low:6.2f}  median ratio {median:6.2f}")


if __name__ == "__main__":
    main()
