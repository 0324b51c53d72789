# The module in a child made by fork(): the parent's thread pool has no threads there, so every call
# that the parent made before the fork must still return in the child, with the parent's result. Each
# child runs under a time limit and is killed when it overruns, so a hang fails the test instead of
# hanging it.
import functools
import multiprocessing
import os
import select
import signal
import threading
import traceback

import pytest

import zirude
from zirude import CoreManager, DeadPixel, DeadPixels, Image, ImageData, ImageDataType, Palette

from support import from_state
from zirude_testing import StreamBench

# Seconds a child may take for one call that takes milliseconds.
TIME_LIMIT = 10

# Enough pixels for several blocks of parallel work.
FRAME_WIDTH, FRAME_HEIGHT = 160, 120
# A size that every image file format loads back.
IMAGE_WIDTH, IMAGE_HEIGHT = 640, 480
PALETTE = Palette("probe", [[i, 255 - i, i // 2] for i in range(256)])


@functools.lru_cache
def raw_frame(seed=0):
    """Two bytes a pixel; neighbouring values differ."""
    return [(i * 37 + seed) % 256 for i in range(2 * FRAME_WIDTH * FRAME_HEIGHT)]


def frame(data_type, seed=0):
    if data_type == ImageDataType.POST_IGC:
        return from_state(ImageData, (data_type, raw_frame(seed), FRAME_WIDTH, 2 * FRAME_HEIGHT))
    return from_state(ImageData, (data_type, raw_frame(seed), FRAME_WIDTH, FRAME_HEIGHT))


def colourise(seed):
    return CoreManager().colorizeImageDataToArgb(PALETTE, frame(ImageDataType.PRE_IGC, seed))


@functools.lru_cache
def image():
    pixels = [(i * 37) % 65536 for i in range(IMAGE_WIDTH * IMAGE_HEIGHT)]
    return from_state(Image, (pixels, IMAGE_WIDTH, IMAGE_HEIGHT, 1700000000123, "ZOZ1280", "S-42", [1, 2, 3], 30.0,
                              True, False, 31.5, 28.25, 45.0))


def image_file(folder, extension):
    path = folder / ("frame" + extension)
    image().save(path)
    return Image.load(path).getData()


def palette_file(folder):
    path = folder / "probe.pal"
    PALETTE.save(str(path))
    return Palette.load(str(path)).getRgb()


def replacements():
    dead_pixels = DeadPixels()
    for x, y in [(x, y) for x in range(100, 103) for y in range(50, 52)] + [(1, 1), (640, 480)]:
        dead_pixels.insertDeadPixel(DeadPixel(x, y))
    dead_pixels.recomputeReplacements()
    return [str(pixel) for pixel in dead_pixels.getDeadPixelsList()]


def streamed_frame():
    bench = StreamBench()
    manager = bench.manager()
    manager.startStream(zirude.VideoFormat.PRE_IGC)
    bench.setFrame(raw_frame(), FRAME_WIDTH, FRAME_HEIGHT)
    return manager.getImageDataFromStream().getData()


# Each call answers a value that the parent's and the child's runs must share; the folder is the
# call's own for the files it writes.
CALLS = {
    "colorizeImageDataToArgb": lambda folder: CoreManager().colorizeImageDataToArgb(
        PALETTE, frame(ImageDataType.PRE_IGC)),
    "colorizeImageDataToBgra": lambda folder: CoreManager().colorizeImageDataToBgra(
        PALETTE, frame(ImageDataType.POST_IGC)),
    "colorizeImageDataToArgb with alpha": lambda folder: CoreManager().colorizeImageDataToArgb(
        PALETTE, frame(ImageDataType.POST_IGC), 128),
    "colorizeImageDataToBgra with alpha": lambda folder: CoreManager().colorizeImageDataToBgra(
        PALETTE, frame(ImageDataType.PRE_IGC), 7),
    "convertYuyvToArgb": lambda folder: CoreManager().convertYuyvToArgb(frame(ImageDataType.POST_COLORING)),
    "convertYuyvToBgra": lambda folder: CoreManager().convertYuyvToBgra(frame(ImageDataType.POST_COLORING)),
    "ImageData widening": lambda folder: frame(ImageDataType.PRE_IGC).getData(),
    "dead-pixel replacement": lambda folder: replacements(),
    "Duv file": lambda folder: image_file(folder, ".duv"),
    "TIFF file": lambda folder: image_file(folder, ".tiff"),
    "RBI file": lambda folder: image_file(folder, ".rbi"),
    "CSV file": lambda folder: image_file(folder, ".csv"),
    "palette file": palette_file,
    "stream frame": lambda folder: streamed_frame(),
}


def run_in_forked_child(body):
    """Runs body() in a child made by os.fork() and answers its exit code: 0 when body answered true, 1
    when false, 2 when it raised. None when the child did not end within TIME_LIMIT; it is killed then."""
    pid = os.fork()
    if pid == 0:
        code = 2
        try:
            code = 0 if body() else 1
        except BaseException:
            traceback.print_exc()
        finally:
            os._exit(code)
    pidfd = os.pidfd_open(pid)
    try:
        ended, _, _ = select.select([pidfd], [], [], TIME_LIMIT)
        if not ended:
            os.kill(pid, signal.SIGKILL)
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(pidfd)
    return os.waitstatus_to_exitcode(status) if ended else None


@pytest.mark.parametrize("name", CALLS)
def test_call_made_by_the_parent_works_in_a_forked_child(tmp_path, name):
    call = CALLS[name]
    (tmp_path / "parent").mkdir()
    (tmp_path / "child").mkdir()
    expected = call(tmp_path / "parent")
    assert run_in_forked_child(lambda: call(tmp_path / "child") == expected) == 0
    # The parent keeps its pool.
    assert call(tmp_path / "parent") == expected


def test_child_of_a_child_colourises_too():
    expected = colourise(1)
    assert run_in_forked_child(lambda: run_in_forked_child(lambda: colourise(1) == expected) == 0) == 0


def test_python_threads_of_the_parent_colourise_at_once_before_and_after_a_fork():
    expected = [colourise(seed) for seed in range(4)]

    def on_threads():
        results = [None] * len(expected)

        def work(seed):
            results[seed] = colourise(seed)

        threads = [threading.Thread(target=work, args=(seed,)) for seed in range(len(expected))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return results

    assert on_threads() == expected
    assert run_in_forked_child(lambda: on_threads() == expected) == 0
    assert on_threads() == expected


def test_pool_of_forked_workers_colourises_after_the_parent_did():
    seeds = range(8)
    expected = [colourise(seed) for seed in seeds]
    # Linux's default start method; named, so that the test keeps forking wherever the default differs.
    with multiprocessing.get_context("fork").Pool(2) as pool:
        assert pool.map_async(colourise, seeds).get(timeout=TIME_LIMIT) == expected
