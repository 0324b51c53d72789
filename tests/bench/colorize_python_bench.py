#!/usr/bin/env python3
# Colourising one 16-bit frame (1280 x 1024, or the size given) from Python through the core manager,
# against the same call in a forked child (which has none of the thread pool's threads, so there it is
# the serial pass), against the same work in numpy with a lookup table (stretch over the frame's own
# minimum and maximum, palette lookup, packed 32-bit BGRA pixels as bytes), and against the floor: a
# copy of the output bytes. A round runs each many times in a row, as a program's loop over frames
# does, and rounds alternate so a busy neighbour slows all alike; the figures are ratios, min and median
# over rounds, of the time per call. manager/serial below 1 is what the thread pool gains; "again" is
# the manager's call in the rounds beside numpy and the floor. Not run by ctest. Run it by hand from a
# build, also pinned to a few CPUs (taskset -c 6,7 ...):
#   PYTHONPATH=build/python /usr/bin/python3 tests/bench/colorize_python_bench.py [rounds [width height]]
import os
import statistics
import struct
import sys
import time

import numpy as np

import zirude
from zirude import ImageData, ImageDataType, Palette

WIDTH, HEIGHT = 1280, 1024
# Calls in a row in each round, after a few untimed ones.
CALLS = 50
WARM_UP = 5
if len(sys.argv) > 3:
    WIDTH, HEIGHT = int(sys.argv[2]), int(sys.argv[3])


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


def per_call(work):
    # Untimed first: a CPU that idled while the other side's round ran (on a virtual machine, one its
    # host may have given away meanwhile) takes a while to come back, which is not the work's cost.
    for _ in range(WARM_UP):
        work()
    start = time.perf_counter()
    for _ in range(CALLS):
        work()
    return (time.perf_counter() - start) / CALLS


def serial_child(colorize):
    """A forked child that times a round of calls per byte it reads and writes back the time per call."""
    requests, child_requests = os.pipe()
    child_answers, answers = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(child_requests)
        os.close(child_answers)
        while os.read(requests, 1):
            os.write(answers, struct.pack("d", per_call(colorize)))
        os._exit(0)
    os.close(requests)
    os.close(answers)

    def timed():
        os.write(child_requests, b"x")
        return struct.unpack("d", os.read(child_answers, 8))[0]

    def stop():
        os.close(child_requests)
        os.waitpid(pid, 0)

    return timed, stop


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

    serial, stop_serial = serial_child(lambda: core.colorizeImageDataToBgra(palette, frame))
    colorize = lambda: core.colorizeImageDataToBgra(palette, frame)
    timings = {"manager": [], "serial": [], "again": [], "numpy": [], "floor": []}
    # Against the serial pass alone first: numpy's large temporaries between the rounds would change
    # what the heap holds for the manager's next call.
    for _ in range(rounds):
        timings["manager"].append(per_call(colorize))
        timings["serial"].append(serial())
    for _ in range(rounds):
        timings["again"].append(per_call(colorize))
        timings["numpy"].append(per_call(lambda: numpy_bgra(values, lut)))
        timings["floor"].append(per_call(lambda: bytearray(ours)))
    stop_serial()

    def ratio(a, b):
        per_round = [x / y for x, y in zip(timings[a], timings[b])]
        return min(timings[a]) / min(timings[b]), statistics.median(per_round)

    for name in timings:
        print(f"{name:8s} min {min(timings[name]) * 1e3:8.2f} ms  median {statistics.median(timings[name]) * 1e3:8.2f} ms")
    for a, b in (("manager", "serial"), ("again", "numpy"), ("again", "floor"), ("numpy", "floor")):
        low, median = ratio(a, b)
        print(f"{a}/{b}: ratio of minimums {low:6.2f}  median ratio {median:6.2f}")


if __name__ == "__main__":
    main()
