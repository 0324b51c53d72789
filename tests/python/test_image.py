# Image: built from a pickled state, saved and loaded per file format, pixel access and refusals.
import os
import pathlib
import pickle
import subprocess
import sys

import pytest

import zirude
from zirude import Image, PixelCoordinates

from support import from_state

WIDTH, HEIGHT = 640, 480


def image_state(pixels=None, width=WIDTH, height=HEIGHT):
    if pixels is None:
        pixels = [(i * 37) % 65536 for i in range(width * height)]
    return (pixels, width, height, 1700000000123, "ZOZ1280", "S-42", [1, 2, 3], 30.0, True, False, 31.5, 28.25,
            45.0)


@pytest.fixture(scope="module")
def image():
    return from_state(Image, image_state())


@pytest.mark.parametrize("name", ["frame.duv", "frame.rbi", "frame.csv", "frame.tiff", "FRAME.TIFF", "frame.Duv"])
def test_save_and_load_round_trip(tmp_path, image, name):
    path = tmp_path / name
    image.save(path)
    loaded = Image.load(str(path))
    assert (loaded.getWidth(), loaded.getHeight()) == (WIDTH, HEIGHT)
    assert loaded.getData() == image.getData()
    if name.lower().endswith(".duv"):
        keep = [3, 4, 6, 7, 8, 9, 10, 11, 12]  # the Duv format keeps the sensor values too
        assert [loaded.__getstate__()[i] for i in keep] == [image.__getstate__()[i] for i in keep]


def test_paths_as_text_bytes_and_path_objects(tmp_path, image):
    image.save(os.fsencode(tmp_path / "a.tiff"))
    image.save(pathlib.Path(tmp_path / "b.tiff"))
    assert Image.load(os.fsencode(tmp_path / "a.tiff")).getData() == Image.load(tmp_path / "b.tiff").getData()
    with pytest.raises(TypeError):
        image.save(42)


@pytest.mark.parametrize("name", ["frame.png", "frame", "no-such-folder/frame.tiff"])
def test_save_refusals(tmp_path, image, name):
    with pytest.raises(RuntimeError, match="^Save failed$"):
        image.save(tmp_path / name)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("extension", [".duv", ".rbi", ".csv", ".tiff"])
def test_pixel_count_other_than_width_times_height_is_not_saved(tmp_path, extension):
    short = from_state(Image, image_state(pixels=[1] * (WIDTH * HEIGHT - 1)))
    with pytest.raises(RuntimeError, match="^Save failed$"):
        short.save(tmp_path / ("frame" + extension))
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("kind", [str, os.fsencode, pathlib.Path])
def test_a_path_holding_a_nul_is_refused_before_any_file_is_touched(tmp_path, image, kind):
    # Cut at the NUL, the name would be a valid one.
    cut = kind(str(tmp_path / "frame.tiff\0.csv"))
    with pytest.raises(ValueError, match="^embedded null character in path$"):
        image.save(cut)
    assert list(tmp_path.iterdir()) == []
    image.save(tmp_path / "frame.tiff")
    with pytest.raises(ValueError, match="^embedded null character in path$"):
        Image.load(cut)


@pytest.mark.parametrize("name", ["missing.tiff", "missing.png", "missing"])
def test_load_refusals(tmp_path, name):
    with pytest.raises(RuntimeError, match="^Load failed$"):
        Image.load(tmp_path / name)


# Loaded in a child interpreter with a time limit: opening a pipe for reading waits for a writer for ever.
LOAD_IN_CHILD = """
import sys, zirude
try:
    zirude.Image.load(sys.argv[1])
except RuntimeError as error:
    print(error)
"""

NO_IMAGE_FILE = {
    "named pipe": os.mkfifo,
    "folder": os.mkdir,
    "link to /dev/zero": lambda path: os.symlink("/dev/zero", path),
}


@pytest.mark.parametrize("extension", [".rbi", ".csv", ".tiff", ".duv"])
@pytest.mark.parametrize("kind", NO_IMAGE_FILE)
def test_a_path_that_is_no_regular_file_fails_at_once_and_quietly(tmp_path, kind, extension):
    path = tmp_path / ("frame" + extension)
    NO_IMAGE_FILE[kind](path)
    assert load_in_child(path) == ("Load failed\n", "")


@pytest.mark.parametrize("contents", [None, b"", b"no TIFF at all"])
def test_a_missing_or_broken_tiff_fails_quietly(tmp_path, contents):
    path = tmp_path / "frame.tiff"
    if contents is not None:
        path.write_bytes(contents)
    assert load_in_child(path) == ("Load failed\n", "")


def load_in_child(path):
    """What loading the path prints to stdout and to stderr in a fresh interpreter."""
    environment = {**os.environ, "PYTHONPATH": os.path.dirname(zirude.__file__)}
    try:
        child = subprocess.run([sys.executable, "-c", LOAD_IN_CHILD, str(path)], capture_output=True, text=True,
                               timeout=30, env=environment)
    except subprocess.TimeoutExpired:
        pytest.fail(f"loading {path} did not end")
    assert child.returncode == 0, child.stderr
    return child.stdout, child.stderr


def test_pixel_values_and_texts(image):
    data = image.getData()
    assert image.getPixelValue(PixelCoordinates(1, 1)) == data[0]
    assert image.getPixelValue(PixelCoordinates(641, 1)) == image.getPixelValue(PixelCoordinates(1, 2)) == data[640]
    with pytest.raises(IndexError, match="^invalid vector subscript$"):
        image.getPixelValue(PixelCoordinates(1, 481))
    assert repr(image) == str(image) == "<Image: 640 x 480>"
    assert (image.getTimestamp(), image.getSensorName(), image.getSensorSerial(), image.getSensorSerialNumber(),
            image.getSensorFrameRate(), image.getSensorHorizontalFlip(), image.getSensorVerticalFlip(),
            image.getFpaTemperature(), image.getShutterTemperature(), image.getFpgaTemperature()) == image_state()[3:]


def test_short_pixel_list_unpickles_and_reads_what_it_has():
    short = from_state(Image, image_state(pixels=[5] * 10))
    assert short.getPixelValue(PixelCoordinates(10, 1)) == 5
    with pytest.raises(IndexError):
        short.getPixelValue(PixelCoordinates(11, 1))


def test_pickling(image):
    loaded = pickle.loads(pickle.dumps(image))
    assert loaded.__getstate__() == image.__getstate__()
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        from_state(Image, image_state()[:12])
    with pytest.raises(RuntimeError):
        from_state(Image, image_state(pixels=[65536]))
    with pytest.raises(RuntimeError):
        from_state(Image, image_state()[:6] + ([1, 2],) + image_state()[7:])
    with pytest.raises(TypeError):
        Image()
