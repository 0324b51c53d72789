# Streaming and capture through the core manager, against a bench that stands in for a connected core:
# its link hands out a recording stream, its property set holds the plug-in kind and the video format,
# and its capture procedure makes small images.
import os

import pytest

import zirude
from zirude import ImageDataType, Plugin, VideoFormat

import zirude_testing
from zirude_testing import StreamBench


def started(plugin=None, video_format=VideoFormat.PRE_IGC, model="DOD640"):
    bench = StreamBench(model)
    if plugin is not None:
        bench.setPlugin(plugin)
    manager = bench.manager()
    manager.startStream(video_format)
    return bench, manager


def test_frames_flow_between_start_and_stop():
    bench, manager = started()
    assert (bench.opens(), bench.openedType(), bench.running()) == (1, 0, True)
    assert bench.moduleDirectory() == os.path.dirname(zirude.__file__)
    bench.setFrame([0x34, 0x12, 0xFF, 0x00, 1, 0, 2, 0, 3, 0, 4, 0], 3, 2)
    data = manager.getImageDataFromStream()
    assert (data.getDataType(), data.getWidth(), data.getHeight()) == (ImageDataType.PRE_IGC, 3, 2)
    assert data.getData() == [0x1234, 0xFF, 1, 2, 3, 4]
    manager.stopStream()
    assert not bench.running()
    with pytest.raises(RuntimeError, match=r"^Stream is not started!$"):
        manager.getImageDataFromStream()
    manager.stopStream()  # nothing held: nothing to do


def test_no_frame_before_the_first_start():
    with pytest.raises(RuntimeError, match=r"^Stream is not started!$"):
        StreamBench().manager().getImageDataFromStream()


@pytest.mark.parametrize(
    "video_format, stream_type",
    [(VideoFormat.PRE_IGC, 0), (VideoFormat.POST_IGC, 1), (VideoFormat.POST_COLORING, 2)],
)
def test_video_format_selects_the_stream_type(video_format, stream_type):
    bench, _ = started(video_format=video_format)
    assert bench.openedType() == stream_type


@pytest.mark.parametrize(
    "plugin, writes",
    [(Plugin.VEZ, True), (Plugin.GIGE, True), (Plugin.USB, False), (Plugin.ONVIF, False), (None, False)],
)
def test_format_is_written_only_for_plugins_that_carry_several(plugin, writes):
    # None: the plug-in kind cannot be read, which writes nothing and raises nothing.
    bench, _ = started(plugin, VideoFormat.POST_COLORING)
    assert bench.videoFormatWrites() == ([int(VideoFormat.POST_COLORING)] if writes else [])


def test_second_start_only_repeats_the_format_write():
    bench, manager = started(Plugin.GIGE, VideoFormat.PRE_IGC)
    manager.startStream(VideoFormat.POST_IGC)
    assert bench.videoFormatWrites() == [0, 1]
    assert (bench.streamsHanded(), bench.opens(), bench.openedType()) == (1, 1, 0)


def test_failed_format_write_is_raised():
    bench = StreamBench()
    bench.setPlugin(Plugin.VEZ)
    bench.failVideoFormatWrite()
    manager = bench.manager()
    with pytest.raises(RuntimeError, match=r"^Write failed!$"):
        manager.startStream(VideoFormat.POST_IGC)
    # The stream was not opened in a format the core does not send.
    assert bench.opens() == 0


def test_link_without_video_cannot_stream():
    manager = StreamBench("DOD640", streamSource=False).manager()
    with pytest.raises(RuntimeError, match=r"^Stream source not available!$"):
        manager.startStream(VideoFormat.PRE_IGC)
    with pytest.raises(RuntimeError, match=r"^Stream is not started!$"):
        manager.getImageDataFromStream()


def test_failed_close_keeps_the_stream_for_the_next_start():
    bench, manager = started()
    bench.failClose(True)
    with pytest.raises(RuntimeError, match=r"^Close failed!$"):
        manager.stopStream()
    manager.startStream(VideoFormat.PRE_IGC)
    assert (bench.streamsHanded(), bench.opens()) == (1, 1)
    bench.setFrame([5, 0], 1, 1)
    assert manager.getImageDataFromStream().getData() == [5]
    bench.failClose(False)
    manager.stopStream()
    manager.startStream(VideoFormat.PRE_IGC)
    assert bench.streamsHanded() == 2


@pytest.mark.parametrize("model", ["DOD640", "RED640A2"])
def test_capture_wraps_each_image_in_order(model):
    bench = StreamBench(model)
    manager = bench.manager()
    images = manager.captureImages(3)
    assert [image.getData() for image in images] == [[0, 1000], [1, 1001], [2, 1002]]
    assert manager.captureImage().getData() == [0, 1000]
    assert bench.captureCounts() == [3, 1]


@pytest.mark.parametrize("count", [0, -1, 256, 2**31 - 1])
def test_capture_count_outside_1_to_255_is_refused_before_the_core(count):
    bench = StreamBench()
    with pytest.raises(ValueError, match="count"):
        bench.manager().captureImages(count)
    assert bench.captureCounts() == []


def test_capture_of_no_image_leaves_capture_image_nothing_to_return():
    bench = StreamBench()
    bench.setFramesAvailable(0)
    with pytest.raises(IndexError, match=r"^invalid vector subscript$"):
        bench.manager().captureImage()


def test_1280_class_core_does_not_capture():
    bench = StreamBench("ZOZ1280")
    for call in (lambda m: m.captureImage(), lambda m: m.captureImages(2)):
        with pytest.raises(RuntimeError, match=r"^Unsupported operation\.$"):
            call(bench.manager())
    assert bench.captureCounts() == []


FORMATS = [VideoFormat.PRE_IGC, VideoFormat.POST_IGC, VideoFormat.POST_COLORING]
P, I, C = VideoFormat.PRE_IGC, VideoFormat.POST_IGC, VideoFormat.POST_COLORING
CARRIED_640 = {
    Plugin.ONVIF: {P}, Plugin.HDMI: {C}, Plugin.VEZ: {P, I}, Plugin.CVBS: {C}, Plugin.GIGE: {P, I},
    Plugin.ORMB: set(), Plugin.USB: {P, C}, Plugin.CMOS: {P, I},
}
CARRIED_1280 = {plugin: ({P, C} if plugin == Plugin.USB else set()) for plugin in CARRIED_640}


@pytest.mark.parametrize("model, carried", [("DOD640", CARRIED_640), ("RED640A2", CARRIED_640),
                                            ("ZOZ1280", CARRIED_1280)])
def test_valid_video_formats_per_model_and_plugin(model, carried):
    manager = StreamBench(model).manager()
    for plugin, formats in carried.items():
        assert {f for f in FORMATS if manager.isValidVideoFormat(f, plugin)} == formats, plugin


@pytest.mark.parametrize("model", ["DOD640", "RED640A2", "ZOZ1280"])
def test_model_sets_reach_the_members_through_the_same_view(model):
    # Unconnected sets have no link to stream from; the video format table follows the model class.
    manager = zirude_testing.managerOfModel(model)
    with pytest.raises(RuntimeError, match=r"^Stream source not available!$"):
        manager.startStream(VideoFormat.PRE_IGC)
    assert manager.isValidVideoFormat(VideoFormat.POST_IGC, Plugin.VEZ) == (model != "ZOZ1280")
    if model == "ZOZ1280":
        with pytest.raises(RuntimeError, match=r"^Unsupported operation\.$"):
            manager.captureImage()
