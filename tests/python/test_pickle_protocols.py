# Every class with a pickled state survives every pickling protocol and copy.deepcopy; protocols 0
# and 1 once aborted the interpreter instead of raising or rebuilding the object. Every other class,
# and every object that was never constructed, is refused with TypeError.
import copy
import pickle

import pytest

import zirude

from support import plain, sample


def all_classes():
    return sorted(name for name, value in vars(zirude).items() if isinstance(value, type))


def pickled_classes():
    return [name for name in all_classes() if hasattr(getattr(zirude, name), "__setstate__")]


@pytest.mark.parametrize("name", pickled_classes())
def test_every_protocol_and_deepcopy_rebuild_the_object(name):
    original = sample(name)
    copies = [pickle.loads(pickle.dumps(original, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    copies += [copy.deepcopy(original), copy.copy(original)]
    for rebuilt in copies:
        assert type(rebuilt) is type(original)
        assert plain(rebuilt) == plain(original)


def copies_or_refusals(value):
    """What each protocol and copy make of the value; TypeError where one refuses."""
    makers = [lambda value, protocol=protocol: pickle.loads(pickle.dumps(value, protocol))
              for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for make in makers + [copy.copy, copy.deepcopy]:
        try:
            yield make(value)
        except TypeError:
            yield TypeError


# A class added later is walked too; it needs a sample in support.py.
@pytest.mark.parametrize("name", all_classes())
def test_every_class_round_trips_or_refuses_with_type_error(name):
    original = sample(name)
    stateful = hasattr(type(original), "__setstate__")
    for rebuilt in copies_or_refusals(original):
        if stateful:
            assert type(rebuilt) is type(original) and plain(rebuilt) == plain(original)
        else:
            assert rebuilt is TypeError
    cls = getattr(zirude, name)
    assert list(copies_or_refusals(cls.__new__(cls))) == [TypeError] * (pickle.HIGHEST_PROTOCOL + 3)
