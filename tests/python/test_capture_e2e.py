# Capture and streaming through the public CoreManager against the simulated core, a separate program
# on a pseudo-terminal, through the real serial stack.
import pytest

import zirude
import zirude_testing

MODELS = {"dod640": 0, "red640a2": 1, "zoz1280": 2}


@pytest.fixture(params=sorted(MODELS))
def connected(request):
    from sim_core import SimCore

    with SimCore(request.param) as core:
        manager = zirude.CoreManager()
        zirude_testing.attachUart(manager, core.port, MODELS[request.param])
        yield request.param, manager
        manager.disconnect()


def test_capture_from_the_simulated_core(connected):
    model, manager = connected
    if model == "zoz1280":
        with pytest.raises(RuntimeError, match=r"^Unsupported operation\.$"):
            manager.captureImage()
        return
    images = manager.captureImages(2)
    assert len(images) == 2
    assert all((image.getWidth(), image.getHeight()) == (640, 480) for image in images)
    assert all(len(image.getData()) == 640 * 480 for image in images)
    single = manager.captureImage()
    assert (single.getWidth(), single.getHeight()) == (640, 480)
    with pytest.raises(ValueError):
        manager.captureImages(0)


def test_stream_needs_a_start_and_formats_follow_the_model(connected):
    model, manager = connected
    with pytest.raises(RuntimeError, match=r"^Stream is not started!$"):
        manager.getImageDataFromStream()
    manager.stopStream()
    assert manager.isValidVideoFormat(zirude.VideoFormat.POST_IGC, zirude.Plugin.VEZ) == (model != "zoz1280")
