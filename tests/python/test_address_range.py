# The addressRange class of the test-only module: bounds, size modulo 2^32 and its pickled state.
import pickle

import pytest

import zirude
import zirude_testing
from zirude_testing import addressRange, makeAddressRange

from support import from_state


@pytest.mark.parametrize(
    "first, last, size",
    [(4096, 8191, 4096), (16, 16, 1), (0, 4294967295, 0), (4294967295, 4294967295, 1)],
)
def test_bounds_and_size(first, last, size):
    r = makeAddressRange(first, last)
    assert (r.firstAddress, r.lastAddress, r.size) == (first, last, size)


def test_state_round_trip_and_order_of_bounds():
    r = makeAddressRange(16, 31)
    assert r.__getstate__() == (16, 31)
    copy = pickle.loads(pickle.dumps(r))
    assert (copy.firstAddress, copy.lastAddress, copy.size) == (16, 31, 16)
    # A last address below the first collapses to the first.
    low = from_state(addressRange, (16, 8))
    assert (low.firstAddress, low.lastAddress, low.size) == (16, 16, 1)


@pytest.mark.parametrize(
    "state, error, message",
    [
        ((1, 2, 3), RuntimeError, r"^Invalid state!$"),
        ((1,), RuntimeError, r"^Invalid state!$"),
        ((1.5, 2), RuntimeError, ""),
        ((-1, 2), RuntimeError, ""),
        ((1, 2**32), RuntimeError, ""),
        ([1, 2], TypeError, ""),
    ],
)
def test_bad_states_are_refused(state, error, message):
    with pytest.raises(error, match=message):
        from_state(addressRange, state)


def test_class_cannot_be_called_and_is_registered_once():
    with pytest.raises(TypeError):
        addressRange()
    zirude_testing.registerAddressRange(zirude_testing)  # the same name again: nothing happens
    assert not hasattr(zirude, "addressRange")
    r = makeAddressRange(1, 2)
    assert r == r and r != makeAddressRange(1, 2)
