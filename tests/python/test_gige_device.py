# gigeDevice: the GigE device record's text getters and its pickled state.
import pickle

import pytest

from zirude import gigeDevice

from support import from_state

NETWORK_DEVICE = (2, "00:11:22:33:44:55", "192.0.2.1", "255.255.255.0", None, "SN-0042", "id-7", True)


def test_getters_show_absent_addresses_as_empty_text():
    device = from_state(gigeDevice, NETWORK_DEVICE)
    assert (device.getType(), device.getMac(), device.getGateway(), device.getSubnet(), device.getIp()) == (
        "Network", "00:11:22:33:44:55", "192.0.2.1", "255.255.255.0", "")
    assert device.getName() == device.getSerialNumber() == "SN-0042"
    assert device.getConnectionID() == "id-7"
    assert repr(device) == "<GigeDevice Name - SN-0042>"
    assert str(device) == "GigeDevice Name - SN-0042"


@pytest.mark.parametrize("device_type, text", [(0, "Unknown"), (1, "USB"), (2, "Network"), (5, "")])
def test_type_texts(device_type, text):
    assert from_state(gigeDevice, (device_type,) + NETWORK_DEVICE[1:]).getType() == text


def test_pickling_keeps_every_field_and_absent_addresses():
    device = from_state(gigeDevice, NETWORK_DEVICE)
    assert device.__getstate__() == NETWORK_DEVICE
    assert pickle.loads(pickle.dumps(device)).__getstate__() == NETWORK_DEVICE
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        from_state(gigeDevice, NETWORK_DEVICE[:7])
    with pytest.raises(RuntimeError):
        from_state(gigeDevice, NETWORK_DEVICE[:4] + (5,) + NETWORK_DEVICE[5:])


def test_python_cannot_build_one():
    with pytest.raises(TypeError, match="No constructor defined!$"):
        gigeDevice()
