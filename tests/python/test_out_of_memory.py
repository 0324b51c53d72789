# Running out of memory raises MemoryError, as it does for every call of the module, and a save that
# runs out leaves the file at its path as it was; a state whose bytes do not fit its size is refused
# before they are copied. Each call runs in a child process under a cap on the address space set just
# above what the child uses at that moment. glibc there keeps one arena (a thread's arena reserves
# address space that it would grow into past the cap) and takes every large block from new address
# space (its threshold for that is pinned), so a block the call needs is never found in freed memory.
import json
import os
import subprocess
import sys

import zirude

WIDTH, HEIGHT = 640, 480
# Room for the pointers of a list of every pixel, but not for the ints it holds.
ROOM_FOR_THE_LIST = 8 * WIDTH * HEIGHT + (1 << 20)
# A state of one pixel with this many bytes: copying them alone would pass the cap below.
STRAY_BYTES = 8 << 20

CHILD = f"""
import functools, json, os, resource, sys, threading
from zirude import Image, ImageData, ImageDataType

def from_state(cls, state):
    instance = cls.__new__(cls)
    instance.__setstate__(state)
    return instance

folder, cases = sys.argv[1], json.loads(sys.argv[2])
# Every value above 256: Python shares no object for such ints, so each one is allocated.
image = from_state(Image, ([300 + i % 60000 for i in range({WIDTH * HEIGHT})], {WIDTH}, {HEIGHT}, 1, "sensor",
                           "serial", [1, 2, 3], 30.0, True, False, 1.0, 2.0, 3.0))
frame = from_state(ImageData, (ImageDataType.PRE_IGC, [7, 9] * {WIDTH * HEIGHT}, {WIDTH}, {HEIGHT}))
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

# Each call in a child of its own, made by fork(): every call starts from the same memory, not from
# what the calls before it freed.
outcomes = {{}}
for name, room in cases:
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            run = outcome_on_thread if name.endswith(" on a new thread") else outcome
            os.write(write, run(name, room).encode())
        finally:
            os._exit(0)
    os.close(write)
    with os.fdopen(read) as answer:
        outcomes[f"{{name}} with {{room}} bytes to spare"] = answer.read()
    os.waitpid(pid, 0)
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
]


def test_calls_under_a_cap_on_memory(tmp_path):
    for name in ("old.tiff", "old.duv"):
        (tmp_path / name).write_bytes(b"old")
    environment = {**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__), "MALLOC_MMAP_THRESHOLD_": "131072",
                   "MALLOC_ARENA_MAX": "1"}
    child = subprocess.run([sys.executable, "-c", CHILD, str(tmp_path), json.dumps([case[:2] for case in CASES])],
                           capture_output=True, text=True, timeout=120, env=environment)
    assert child.returncode == 0, child.stderr
    assert json.loads(child.stdout) == {f"{name} with {room} bytes to spare": outcome
                                        for name, room, outcome in CASES}
    assert sorted(os.listdir(tmp_path)) == ["old.duv", "old.tiff"]
    assert [(tmp_path / name).read_bytes() for name in ("old.duv", "old.tiff")] == [b"old", b"old"]
