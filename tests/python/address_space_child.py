"""A program that makes the module's parallel calls with little address space left, for
test_thread_limits.py: `python3 address_space_child.py ROOM` sets every thread's stack to THREAD_STACK
bytes, imports the module and builds the calls' inputs, then allows ROOM bytes of address space beyond
what it has mapped (no limit for ROOM "unlimited"), makes the calls (the module's thread pool starts only
then) and prints the number of threads besides its own, then one line per call: its name and the digest
of its result."""
import hashlib
import os
import resource
import sys
from array import array

# Every thread's stack is this large (the default stack size of a thread is the stack size limit when the
# program starts), so what the room leaves for thread stacks is known whatever the caller's limit.
THREAD_STACK = 8 << 20
# Enough pixels for several blocks of parallel work, few enough to fit in what the room leaves.
WIDTH, HEIGHT = 160, 120
PALETTE_ROWS = [[i, 255 - i, i // 2] for i in range(256)]


def calls():
    """Each call answers a list of ints. Building them uses no thread of the module."""
    from zirude import CoreManager, ImageData, ImageDataType, Palette
    from support import from_state

    manager = CoreManager()
    raw = [(i * 37 + i // 320) % 256 for i in range(2 * WIDTH * HEIGHT)]
    palette = Palette("probe", PALETTE_ROWS)
    return {
        "colourisation": lambda: manager.colorizeImageDataToArgb(
            palette, from_state(ImageData, (ImageDataType.PRE_IGC, raw, WIDTH, HEIGHT))),
        "YUYV-conversion": lambda: manager.convertYuyvToBgra(
            from_state(ImageData, (ImageDataType.POST_COLORING, raw, WIDTH, HEIGHT))),
        "16-bit-widening": lambda: from_state(ImageData, (ImageDataType.PRE_IGC, raw, WIDTH, HEIGHT)).getData(),
    }


def digest(values):
    return hashlib.sha256(array("Q", values).tobytes()).hexdigest()


def mapped():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[0]) * resource.getpagesize()


def other_threads():
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("Threads:")) - 1


def main(room):
    work = calls()
    if room is not None:
        limit = mapped() + room
        resource.setrlimit(resource.RLIMIT_AS, (limit, resource.getrlimit(resource.RLIMIT_AS)[1]))
    results = {name: digest(call()) for name, call in work.items()}
    print(other_threads())
    for name, result in results.items():
        print(name, result)


if __name__ == "__main__":
    if os.environ.get("ZIRUDE_THREAD_STACK_SET") != "1":
        # The stack size limit is read once, when the program starts: start again with it.
        resource.setrlimit(resource.RLIMIT_STACK, (THREAD_STACK, resource.getrlimit(resource.RLIMIT_STACK)[1]))
        os.environ["ZIRUDE_THREAD_STACK_SET"] = "1"
        os.execv(sys.executable, [sys.executable] + sys.argv)
    main(None if sys.argv[1] == "unlimited" else int(sys.argv[1]))
