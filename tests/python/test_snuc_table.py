# SnucTable: (lower, upper) float pairs stored as 32-bit floats, any count, pickling.
import pickle
import struct

import pytest

from zirude import SnucTable


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def test_size_and_data():
    empty = SnucTable()
    assert (repr(empty), empty.data) == ("<SnucTable size: 0>", [])
    table = SnucTable([(1.5, 2.5), [3, 4], (0.1, -0.1)])
    assert repr(table) == "<SnucTable size: 3>"
    assert table.data == [(1.5, 2.5), (3.0, 4.0), (float32(0.1), float32(-0.1))]
    assert table.data[2][0] != 0.1
    table.data = [(5, 6), (7, 8)]
    assert repr(table) == "<SnucTable size: 2>"
    assert repr(SnucTable([(0, 0)] * 1000)) == "<SnucTable size: 1000>"


@pytest.mark.parametrize("data", [[(1, 2, 3)], [(1,)], "ab", [("a", 1)], [1, 2]])
def test_other_shapes_are_refused_and_leave_the_table(data):
    with pytest.raises(TypeError):
        SnucTable(data)
    table = SnucTable([(1, 2)])
    with pytest.raises(TypeError):
        table.data = data
    assert table.data == [(1.0, 2.0)]


def test_pickling():
    table = SnucTable([(float(i), float(-i)) for i in range(256)])
    assert pickle.loads(pickle.dumps(table)).data == table.data
    assert table.__getstate__() == (table.data,)
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        SnucTable.__new__(SnucTable).__setstate__((table.data, 1))
    with pytest.raises(RuntimeError):
        SnucTable.__new__(SnucTable).__setstate__(("ab",))
