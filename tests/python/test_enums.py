# The enum classes: members from the name tables, construction from numbers, comparison, hashing,
# texts, pickling and the module attributes their members are exported to.
import copy
import pickle

import pytest

import zirude

from enum_tables import ENUMS


@pytest.mark.parametrize("class_name, members", ENUMS, ids=[name for name, _ in ENUMS])
def test_members_follow_the_name_table(class_name, members):
    enum_class = getattr(zirude, class_name)
    assert [(name, member.value) for name, member in enum_class.__members__.items()] == members
    for name, value in members:
        member = getattr(enum_class, name)
        assert enum_class.__members__[name] is member
        assert (member.name, int(member), member.__index__(), hash(member)) == (name, value, value, value)
        assert str(member) == f"{class_name}.{name}"
        assert repr(member) == f"<{class_name}.{name}: {value}>"
        assert enum_class(value) == member and enum_class(value) is not member
        assert type(enum_class(value)) is enum_class


def test_doc_lists_the_members():
    assert zirude.Baudrate.__doc__ == "Members:\n\n  B_115200\n\n  B_921600\n\n  B_3000000"


def test_value_without_member_is_kept_and_named_unknown():
    unnamed = zirude.Baudrate(5)
    assert (unnamed.name, unnamed.value, hash(unnamed)) == ("???", 5, 5)
    assert repr(unnamed) == "<Baudrate.???: 5>"
    assert str(zirude.Range(7)) == "Range.???"
    assert all(unnamed != member for member in zirude.Baudrate.__members__.values())


@pytest.mark.parametrize(
    "enum_class, accepted, refused",
    [
        (zirude.Baudrate, [-1, -(2**31), 2**31 - 1], [2**31, -(2**31) - 1, 4.0, "4", None]),
        (zirude.SensorCint, [0, 255], [256, -1, 1.0]),
        (zirude.PersistenceGroup, [255], [256]),
    ],
)
def test_construction_takes_numbers_of_the_item_width(enum_class, accepted, refused):
    for number in accepted:
        assert enum_class(number).value == number
    for value in refused:
        with pytest.raises(TypeError):
            enum_class(value)


def test_equality_needs_the_same_class_and_value():
    member = zirude.Baudrate.B_115200
    assert zirude.Lens(1) == zirude.Lens.VAZ_35
    assert not (member == 4) and member != 4 and hash(member) == hash(4)
    assert member != zirude.Sensor(4) and not (member == zirude.Sensor(4))
    assert member != None  # noqa: E711
    assert zirude.Lens.VAZ_35 != zirude.Range.R1
    assert not (zirude.Framerate.FPS_30 != zirude.Framerate(1))
    assert len({zirude.Framerate.FPS_30, zirude.Framerate(1), zirude.Framerate.FPS_60}) == 2


def test_no_ordering_or_arithmetic():
    a, b = zirude.Baudrate.B_115200, zirude.Baudrate.B_921600
    for operation in (lambda: a < b, lambda: a >= b, lambda: a + b, lambda: a | b, lambda: a & 1, lambda: ~a):
        with pytest.raises(TypeError):
            operation()


# Protocols 0 and 1 rebuild objects through the base class, which pybind11 types do not support.
@pytest.mark.parametrize("protocol", range(2, pickle.HIGHEST_PROTOCOL + 1))
def test_pickling_rebuilds_an_equal_new_object(protocol):
    for member in (zirude.Baudrate.B_115200, zirude.SensorCint.CINT_6_0_GAIN_1_00, zirude.Baudrate(5)):
        loaded = pickle.loads(pickle.dumps(member, protocol))
        assert type(loaded) is type(member) and loaded == member and loaded is not member
    assert copy.deepcopy(zirude.Range.R2) == zirude.Range.R2


def test_module_attribute_is_the_member_of_the_last_enum_with_that_name():
    owners = {}
    for class_name, members in ENUMS:
        for name, _ in members:
            owners[name] = class_name
    for name, class_name in owners.items():
        assert getattr(zirude, name) is getattr(zirude, class_name).__members__[name], name
    # The ones the order decides; the classes keep their own members.
    assert [owners[name] for name in ("HDMI", "USB", "ALL", "NOT_DEFINED")] == [
        "FirmwareType", "FirmwareType", "PersistenceGroup", "Range"]
    assert zirude.Plugin.HDMI != zirude.HDMI and zirude.Plugin.HDMI.value == 1
