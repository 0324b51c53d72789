# ImageData: raw frames built from their pickled state, widened values, size and type checks.
import pickle

import pytest

import zirude
from zirude import ImageData, ImageDataType, PixelCoordinates

from support import from_state

FRAME = 640 * 480


def ramp(count):
    return [i * 7 % 256 for i in range(count)]


def test_16_bit_frame_from_a_two_item_state_is_640_by_480():
    raw = ramp(2 * FRAME)
    data = from_state(ImageData, (ImageDataType.PRE_IGC, raw))
    assert (data.getWidth(), data.getHeight(), data.getDataType()) == (640, 480, ImageDataType.PRE_IGC)
    values = data.getData()
    assert len(values) == FRAME
    assert values[0] == raw[0] + 256 * raw[1] == data.getPixelValue(PixelCoordinates(1, 1))
    assert values[-1] == raw[-2] + 256 * raw[-1]
    # A last odd byte is ignored, but kept with the raw bytes.
    odd = from_state(ImageData, (ImageDataType.PRE_IGC, raw + [9]))
    assert odd.getData() == values and odd.__getstate__()[1] == raw + [9]


@pytest.mark.parametrize("data_type", [ImageDataType.POST_IGC, ImageDataType.POST_COLORING])
def test_other_kinds_widen_by_their_layout(data_type):
    raw = ramp(2 * 6)
    data = from_state(ImageData, (data_type, raw, 3, 2 if data_type == ImageDataType.POST_COLORING else 4))
    if data_type == ImageDataType.POST_IGC:
        assert data.getData() == raw
    else:
        assert data.getData() == [raw[2 * i] | raw[2 * i + 1] << 8 for i in range(6)]


def test_pixel_value_rows_and_bounds():
    data = from_state(ImageData, (ImageDataType.POST_IGC, ramp(FRAME)))
    assert data.getPixelValue(PixelCoordinates(641, 1)) == data.getPixelValue(PixelCoordinates(1, 2))
    assert data.getPixelValue(PixelCoordinates(640, 480)) == data.getData()[-1]
    with pytest.raises(IndexError, match="^invalid vector subscript$"):
        data.getPixelValue(PixelCoordinates(1, 481))
    with pytest.raises(TypeError):
        data.getPixelValue((1, 1))


@pytest.mark.parametrize(
    "state, message",
    [
        ((ImageDataType.PRE_IGC, [0] * 4, 0, 2), "Invalid image data size!"),
        ((ImageDataType.PRE_IGC, [0] * 4, -2, 1), "Invalid image data size!"),
        ((ImageDataType.PRE_IGC, [0] * (2 * FRAME - 2)), "Invalid image data size!"),
        ((ImageDataType.POST_IGC, [0] * 5, 2, 2), "Invalid image data size!"),
        # 65537 x 65536 wraps to 65536 in 32 bits; the count is compared in 64.
        ((ImageDataType.PRE_IGC, [0] * (2 * 65536), 65537, 65536), "Invalid image data size!"),
        ((ImageDataType.POST_COLORING_RGB, [0] * 12, 2, 2), "Not Implemented!"),
        ((ImageDataType(7), [0] * 4, 2, 1), "Unknown image data type!"),
        ((ImageDataType.PRE_IGC, [0] * 4, 2), "Invalid state!"),
        ((ImageDataType.PRE_IGC,), "Invalid state!"),
    ],
)
def test_refused_states(state, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        from_state(ImageData, state)


@pytest.mark.parametrize(
    "state",
    [(0, [0, 0], 1, 1), (zirude.VideoFormat.PRE_IGC, [0, 0], 1, 1), (ImageDataType.PRE_IGC, b"\0\0", 1, 1),
     (ImageDataType.PRE_IGC, [256, 0], 1, 1), (ImageDataType.PRE_IGC, [0, 0], 1.0, 1)],
)
def test_elements_of_the_wrong_kind_do_not_convert(state):
    with pytest.raises(RuntimeError):
        from_state(ImageData, state)


def test_texts_pickling_and_no_constructor():
    data = from_state(ImageData, (ImageDataType.POST_COLORING, ramp(2 * FRAME)))
    assert repr(data) == str(data) == "<ImageData: 640 x 480 POST_COLORING>"
    loaded = pickle.loads(pickle.dumps(data))
    assert loaded.__getstate__() == data.__getstate__()
    assert loaded.getData() == data.getData()
    with pytest.raises(TypeError):
        ImageData()


def test_frame_with_delay_keeps_its_frame_and_delay_through_copies_and_moves():
    # The class has no Python face; the test-only module drives it.
    import zirude_testing
    assert zirude_testing.frameWithDelay(40) == (40, [0x1234, 0xFFFF], [0x1234, 0xFFFF])
