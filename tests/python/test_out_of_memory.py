# Running out of memory raises MemoryError, as it does for every call of the module, and a save that
# runs out leaves the file at its path as it was; a state whose bytes do not fit its size is refused
# before they are copied. A call that builds a bytes, tuple or list result raises MemoryError wherever
# its allocations run out, and so does making an object of a module class, by any route. Each call runs
# in a child process under a cap on the address space set just above what the child uses at that moment.
# glibc there keeps one arena (a thread's arena reserves address space that it would grow into past the
# cap) and takes every large block from new address space (its threshold for that is pinned), so a block
# the call needs is never found in freed memory.
import json
import os
import subprocess
import sys

import pytest

import zirude

WIDTH, HEIGHT = 640, 480
# Room for the pointers of a list of every pixel, but not for the ints it holds.
ROOM_FOR_THE_LIST = 8 * WIDTH * HEIGHT + (1 << 20)
# A state of one pixel with this many bytes: copying them alone would pass the cap below.
STRAY_BYTES = 8 << 20
# The rooms a call is made with, from none up to about what a colourisation of a frame needs, so that the
# allocation that fails moves through the call: the first copies, a list or its items, the bytes. The
# steps are finer where the colourisation's last allocations, its pixels and their bytes, fail.
SWEEP = [0, 2 << 20, 4 << 20, 5 << 20, 6 << 20, 7 << 20]
# Pairs of a SNUC table: its list of tuples is larger than the sweep's largest room.
SNUC_PAIRS = 200_000
# Children that run at once.
BATCH = 4

CHILD = f"""
import functools, json, os, resource, sys, threading

def from_state(cls, state):
    instance = cls.__new__(cls)
    instance.__setstate__(state)
    return instance

# A process's first colourisation: a 16-bit or YUYV frame is widened on the module's thread pool as it
# is built, so the pool starts in the call.
def first_pass(data_type):
    from zirude import CoreManager, ImageData, ImageDataType, Palette
    manager, palette = CoreManager(), Palette("probe", [[i, 255 - i, i // 2] for i in range(256)])
    raw = list(range(256)) * {2 * WIDTH * HEIGHT // 256}
    data_type = getattr(ImageDataType, data_type)
    return lambda: manager.colorizeImageDataToArgb(palette, from_state(ImageData, (data_type, raw, {WIDTH}, {HEIGHT})))

# New objects, one after another, until memory runs out: into a list made before the cap, so that only
# the objects take memory under it.
def fill(make):
    objects = [None] * 300_000
    def call():
        for i in range(len(objects)):
            objects[i] = make()
    return call

folder, cases = sys.argv[1], json.loads(sys.argv[2])
# Per call, what makes it; anything the call is handed is made before the cap.
calls = {{
    "ImageData.getData": lambda: frame.getData,
    "ImageData.getData on a new thread": lambda: frame.getData,
    "ImageData.__getstate__": lambda: frame.__getstate__,
    "Image.getData": lambda: image.getData,
    "Image.__getstate__": lambda: image.__getstate__,
    ".tiff save": lambda: lambda: image.save(os.path.join(folder, "old.tiff")),
    ".duv save": lambda: lambda: image.save(os.path.join(folder, "old.duv")),
    "ImageData.__setstate__ of one pixel":
        lambda: functools.partial(from_state, ImageData, (ImageDataType.POST_IGC, bytearray({STRAY_BYTES}), 1, 1)),
    "objects made by a method": lambda: fill(pixel.getCoordinates),
    "objects made by __new__": lambda: fill(lambda: PixelCoordinates.__new__(PixelCoordinates)),
    "objects made by the constructor": lambda: fill(lambda: PixelCoordinates(1, 2)),
    "objects of a subclass made by __new__": lambda: fill(lambda: Subclass.__new__(Subclass)),
    "SnucTable.data": lambda: lambda: table.data,
    "SnucTable.__getstate__": lambda: table.__getstate__,
    "SnucTable.__reduce__": lambda: table.__reduce__,
    "colorizeImageDataToArgb of a 16-bit frame, first pass": lambda: first_pass("PRE_IGC"),
    "colorizeImageDataToArgb of a YUYV frame, first pass": lambda: first_pass("POST_COLORING"),
}}

def outcome(name, room):
    call = calls[name]()
    with open("/proc/self/statm") as statm:
        used = int(statm.read().split()[0]) * os.sysconf("SC_PAGE_SIZE")
    resource.setrlimit(resource.RLIMIT_AS, (used + room, resource.RLIM_INFINITY))
    try:
        call()
        return "answered"
    except MemoryError:
        return "MemoryError"
    except Exception as error:
        return f"{{type(error).__name__}}: {{error}}"

def outcome_on_thread(name, room):
    # The thread starts before the cap: its stack would not fit under it. Its first call of the module
    # runs under the cap.
    answers = []
    thread = threading.Thread(target=lambda: answers.append(outcome(name, room)))
    thread.start()
    thread.join()
    return answers[0] if answers else "no outcome"

# Makes the call in a child of its own, made by fork(), and answers a function that waits for its outcome.
def start(name, room):
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            run = outcome_on_thread if name.endswith(" on a new thread") else outcome
            os.write(write, run(name, room).encode())
        finally:
            os._exit(0)
    os.close(write)

    def finish():
        with os.fdopen(read) as answer:
            text = answer.read()
        _, status = os.waitpid(pid, 0)
        return text or f"no outcome: the child ended with {{os.waitstatus_to_exitcode(status)}}"
    return finish

# Each call in a child of its own: every call starts from the same memory, not from what the calls
# before it freed. A few run at once: more would only wait for each other.
outcomes = {{}}
def run(cases):
    for first in range(0, len(cases), {BATCH}):
        batch = [(name, room, start(name, room)) for name, room in cases[first:first + {BATCH}]]
        outcomes.update({{f"{{name}} with {{room}} bytes to spare": finish() for name, room, finish in batch}})

# A first pass runs in a child forked before this process imports the module, which imports it itself:
# a child forked after the import never uses the module's thread pool.
run([(name, room) for name, room in cases if name.endswith(", first pass")])
from zirude import DeadPixel, Image, ImageData, ImageDataType, PixelCoordinates, SnucTable
class Subclass(PixelCoordinates):
    pass
pixel = DeadPixel(3, 4)
# Every value above 256: Python shares no object for such ints, so each one is allocated.
image = from_state(Image, ([300 + i % 60000 for i in range({WIDTH * HEIGHT})], {WIDTH}, {HEIGHT}, 1, "sensor",
                           "serial", [1, 2, 3], 30.0, True, False, 1.0, 2.0, 3.0))
frame = from_state(ImageData, (ImageDataType.PRE_IGC, [7, 9] * {WIDTH * HEIGHT}, {WIDTH}, {HEIGHT}))
table = SnucTable([(i * 0.5, i * 0.25) for i in range({SNUC_PAIRS})])
run([(name, room) for name, room in cases if not name.endswith(", first pass")])
print(json.dumps(outcomes))
"""

# (call, bytes it may allocate, outcome): with no room the list itself fails, with room for the list
# its ints do.
CASES = [
    ("ImageData.getData", 0, "MemoryError"),
    ("ImageData.getData", ROOM_FOR_THE_LIST, "MemoryError"),
    # A thread's first call: the C++ runtime's storage for the thread is claimed as the call begins.
    ("ImageData.getData on a new thread", ROOM_FOR_THE_LIST, "MemoryError"),
    ("ImageData.__getstate__", 0, "MemoryError"),
    ("Image.getData", 0, "MemoryError"),
    ("Image.getData", ROOM_FOR_THE_LIST, "MemoryError"),
    ("Image.__getstate__", 0, "MemoryError"),
    ("Image.__getstate__", ROOM_FOR_THE_LIST, "MemoryError"),
    (".tiff save", 0, "MemoryError"),
    (".duv save", 0, "MemoryError"),
    ("ImageData.__setstate__ of one pixel", STRAY_BYTES // 2, "RuntimeError: Invalid image data size!"),
    # Where Python's allocator refuses the object itself, or what the object holds, or its registration
    # among the live objects (after the constructor: the finer steps land there too).
    *[(f"objects {way}", room, "MemoryError") for room in (0, 1 << 19)
      for way in ("made by a method", "made by __new__", "of a subclass made by __new__")],
    *[("objects made by the constructor", room, "MemoryError") for room in range(0, 1 << 20, 1 << 17)],
]


# Calls that build a bytes, tuple or list result, each made under every cap of the sweep.
SWEPT = [
    "colorizeImageDataToArgb of a 16-bit frame, first pass",
    "colorizeImageDataToArgb of a YUYV frame, first pass",
    "SnucTable.data",
    "SnucTable.__getstate__",
    "SnucTable.__reduce__",
]


@pytest.fixture(scope="module")
def outcomes(tmp_path_factory):
    """The outcome of every case and of every swept call under every cap, from one child process, and the
    folder that the saves wrote to."""
    folder = tmp_path_factory.mktemp("saves")
    for name in ("old.tiff", "old.duv"):
        (folder / name).write_bytes(b"old")
    cases = [case[:2] for case in CASES] + [(name, room) for name in SWEPT for room in SWEEP]
    environment = {**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__), "MALLOC_MMAP_THRESHOLD_": "131072",
                   "MALLOC_ARENA_MAX": "1"}
    child = subprocess.run([sys.executable, "-c", CHILD, str(folder), json.dumps(cases)],
                           capture_output=True, text=True, timeout=120, env=environment)
    assert child.returncode == 0, child.stderr
    return json.loads(child.stdout), folder


def test_calls_under_a_cap_on_memory(outcomes):
    answers, folder = outcomes
    assert {case: answers[case] for case in answers if case.split(" with ")[0] not in SWEPT} == {
        f"{name} with {room} bytes to spare": outcome for name, room, outcome in CASES}
    assert sorted(os.listdir(folder)) == ["old.duv", "old.tiff"]
    assert [(folder / name).read_bytes() for name in ("old.duv", "old.tiff")] == [b"old", b"old"]


@pytest.mark.parametrize("name", SWEPT)
def test_results_under_a_sweep_of_caps(outcomes, name):
    """Wherever the allocations run out, the call answers or raises MemoryError; with no room it raises."""
    answers = {room: outcomes[0][f"{name} with {room} bytes to spare"] for room in SWEEP}
    assert {room: answer for room, answer in answers.items() if answer not in ("answered", "MemoryError")} == {}
    assert answers[SWEEP[0]] == "MemoryError"
