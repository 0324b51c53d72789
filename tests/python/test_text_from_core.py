# Text from a core, a file or a plug-in is not always UTF-8 (erased flash reads as 0xFF bytes): it
# reaches Python as str with such bytes replaced, prints, and survives pickling.
import pickle

import pytest

import zirude
import zirude_testing

from support import from_state

RAW = b"\xffS-42\xc3"
TEXT = "\ufffdS-42\ufffd"

IMAGE = ([5] * 16, 4, 4, 1700000000123, RAW, RAW, [1, 2, 3], 30.0, True, False, 31.5, 28.25, 45.0)
DEVICE = (2, RAW, "192.0.2.1", "255.255.255.0", None, RAW, RAW, True)


@pytest.mark.parametrize("cls, state, reads, state_texts", [
    (zirude.Image, IMAGE, {"getSensorName": TEXT, "getSensorSerial": TEXT}, [4, 5]),
    (zirude.gigeDevice, DEVICE,
     {"getMac": TEXT, "getName": TEXT, "getSerialNumber": TEXT, "getConnectionID": TEXT,
      "__str__": f"GigeDevice Name - {TEXT}", "__repr__": f"<GigeDevice Name - {TEXT}>"}, [1, 5, 6]),
], ids=["Image", "gigeDevice"])
def test_texts_are_str_with_replacement_and_survive_pickling(cls, state, reads, state_texts):
    value = from_state(cls, state)
    for name, expected in reads.items():
        assert getattr(value, name)() == expected, name
    assert [value.__getstate__()[index] for index in state_texts] == [TEXT] * len(state_texts)
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        rebuilt = pickle.loads(pickle.dumps(value, protocol))
        assert {name: getattr(rebuilt, name)() for name in reads} == reads


def test_property_text_reads_replace_bytes_that_are_not_utf8():
    bench = zirude_testing.PropertyBench()
    bench.set("TEXT", RAW)
    assert bench.get("TEXT") == TEXT


def test_failed_results_with_text_that_is_not_utf8_raise_runtime_error():
    with pytest.raises(RuntimeError, match=f"^Unknown palette {TEXT}$"):
        zirude_testing.checkResult(b"Unknown palette " + RAW, "")
