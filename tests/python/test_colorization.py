# Colourisation and YUYV conversion through the core manager: byte order of the packed pixels, alpha
# handling, the palette lookup of grey frames and hand-computed YUYV pixels.
import pytest

import zirude
from zirude import ImageData, ImageDataType, Palette

import zirude_testing
from support import from_state

# Entry i holds (i, 255 - i, i // 2), so every component of a looked-up colour tells its index.
PALETTE = Palette("probe", [[i, 255 - i, i // 2] for i in range(256)])


@pytest.fixture
def manager():
    return zirude_testing.StreamBench().manager()


def frame(data_type, raw, width, height):
    return from_state(ImageData, (data_type, raw, width, height))


def pixels(data):
    return [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


def rgb(index):
    return index, 255 - index, index // 2


@pytest.mark.parametrize(
    "call, alpha, layout",
    [
        ("colorizeImageDataToBgra", None, "BGRA"),
        ("colorizeImageDataToArgb", None, "ARGB"),
        ("colorizeImageDataToBgra", 128, "BGRA"),
        ("colorizeImageDataToArgb", 0, "ARGB"),
        # Only the low 8 bits of alpha are kept.
        ("colorizeImageDataToBgra", 300, "BGRA"),
        ("colorizeImageDataToArgb", -1, "ARGB"),
    ],
)
def test_palette_colours_are_packed_in_the_named_byte_order(manager, call, alpha, layout):
    indices = [0, 7, 128, 255]
    data = frame(ImageDataType.POST_IGC, indices, 2, 2)
    args = (PALETTE, data) if alpha is None else (PALETTE, data, alpha)
    result = getattr(manager, call)(*args)
    a = 255 if alpha is None else alpha & 0xFF
    expected = []
    for index in indices:
        r, g, b = rgb(index)
        expected.append((b, g, r, a) if layout == "BGRA" else (a, r, g, b))
    assert isinstance(result, bytes) and pixels(result) == expected


def test_alpha_300_leaves_44_in_every_fourth_byte(manager):
    data = frame(ImageDataType.POST_IGC, list(range(16)), 4, 4)
    assert manager.colorizeImageDataToBgra(PALETTE, data, 300)[3::4] == bytes([44] * 16)


def test_16_bit_frames_are_stretched_over_their_own_range(manager):
    # 1000, 1500 and 2000: the minimum takes entry 0, the maximum entry 255, the middle entry 127.
    values = [1000, 2000, 1500, 1000]
    raw = [byte for v in values for byte in (v & 0xFF, v >> 8)]
    result = manager.colorizeImageDataToArgb(PALETTE, frame(ImageDataType.PRE_IGC, raw, 2, 2))
    assert pixels(result) == [(255, *rgb(i)) for i in (0, 255, 127, 0)]


# (Y0, U, Y1, V) and the two RGB pixels worked out by hand from the studio-range conversion.
YUYV_GOLDEN = [
    ((16, 128, 235, 128), (0, 0, 0), (255, 255, 255)),
    ((81, 90, 81, 240), (255, 0, 0), (255, 0, 0)),
    ((235, 16, 16, 16), (76, 255, 29), (0, 135, 0)),
]


@pytest.mark.parametrize("group, first, second", YUYV_GOLDEN)
def test_yuyv_golden_pixels(manager, group, first, second):
    data = frame(ImageDataType.POST_COLORING, list(group), 2, 1)
    assert pixels(manager.convertYuyvToArgb(data)) == [(255, *first), (255, *second)]
    assert pixels(manager.convertYuyvToBgra(data)) == [(*first[::-1], 255), (*second[::-1], 255)]
    # The palette calls convert YUYV frames the same way and ignore the palette.
    assert manager.colorizeImageDataToArgb(PALETTE, data) == manager.convertYuyvToArgb(data)
    assert pixels(manager.colorizeImageDataToBgra(PALETTE, data, 9)) == [(*first[::-1], 9), (*second[::-1], 9)]


@pytest.mark.parametrize("data_type", [ImageDataType.PRE_IGC, ImageDataType.POST_IGC])
def test_yuyv_conversion_refuses_other_frames(manager, data_type):
    data = frame(data_type, [0] * 8, 2, 2 if data_type == ImageDataType.PRE_IGC else 4)
    for call in (manager.convertYuyvToArgb, manager.convertYuyvToBgra):
        with pytest.raises(RuntimeError, match=r"^Invalid image data type!$"):
            call(data)


def test_overloads_carry_their_own_docstrings():
    doc = zirude_testing.StreamManager.colorizeImageDataToBgra.__doc__
    assert ("Colorize image data to BGRA format with alpha transparency.\n\nParameters\n----------\n"
            "palette\nimageData\nalpha") in doc
    assert "Colorize image data to BGRA format.\n\nParameters\n----------\npalette\nimageData" in doc
    assert zirude_testing.StreamManager.stopStream.__doc__.rstrip("\n").endswith(
        "\n\nStop the video stream.\n\nParameters\n----------\nNone")
