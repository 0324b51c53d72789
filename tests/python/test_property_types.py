# The property type map through an in-memory property set: what each value type accepts and refuses,
# how properties are described and bounded, confirmed writes, and which properties Python may see.
import math
import pathlib
import pickle

import pytest

import zirude
import zirude_testing

from support import from_state, plain

NAN = float("nan")


@pytest.fixture
def bench():
    return zirude_testing.PropertyBench()


def invalid(type_name):
    return f"Invalid value type (expected type: {type_name})"


def raised(kind, call, *args):
    with pytest.raises(kind) as info:
        call(*args)
    return str(info.value)


def preset(lens=zirude.Lens.VAZ_35, variant=zirude.LensVariant.A,
           version=zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, preset_range=zirude.Range.R1):
    return zirude.PresetId(lens, variant, version, preset_range)


def test_the_map_holds_every_type_once_and_a_second_registration_changes_nothing(bench):
    assert zirude_testing.typeMapSize() == 48
    zirude_testing.registerTypesAgain()
    assert zirude_testing.typeMapSize() == 48
    # The enum entry was not wrapped a second time.
    assert bench.describe("VIDEO_FORMAT") == "Values: [PRE_IGC, POST_IGC, POST_COLORING] | Type: VideoFormat"


@pytest.mark.parametrize("key, written, read", [
    ("INT", True, 1),
    ("INT_FREE", -2**31, -2**31),
    ("UNSIGNED", 4294967295, 4294967295),
    ("BOOL", 0, False),
    ("BOOL", 1, True),
    ("BOOL", None, False),
    ("BOOL", 2.5, True),
    ("DOUBLE", 5, 5.0),
    ("FLOAT", 0.1, pytest.approx(0.1)),
    ("TEXT", b"abc", "abc"),
    ("TEXT", "\u00e9t\u00e9", "\u00e9t\u00e9"),
    ("PAIR", [1, 2], (1, 2)),
    ("PAIR", (-3, 4), (-3, 4)),
    ("FLOAT_PAIR", (1, 2.5), (1.0, 2.5)),
    ("PATH", "/data/palettes", pathlib.Path("/data/palettes")),
    ("FLOATS", (1, 2.5), [1.0, 2.5]),
    ("NUC", [1] * 10, [1.0] * 10),
    ("GSK", [7647, 16193, True], [7647, 16193, 1]),
    ("ARTICLE", "ZOZ1280-N-S-H25-60", "ZOZ1280-N-S-H25-60"),
    ("TIME", 0, 0),
    ("TIME", 1000000000, 1000000000),
    ("TIME", 4294967295, 4294967295),
    ("VIDEO_FORMAT", zirude.VideoFormat.POST_IGC, zirude.VideoFormat.POST_IGC),
    ("VIDEO_FORMAT", "post_igc", zirude.VideoFormat.POST_IGC),
    ("BAUDRATE", "B_921600", zirude.Baudrate.B_921600),
])
def test_accepted_values_are_written_and_read_back(bench, key, written, read):
    bench.set(key, written)
    value = bench.get(key)
    assert value == read
    assert type(value) is type(read) or isinstance(read, type(pytest.approx(0)))


@pytest.mark.parametrize("key, written, type_name", [
    ("INT", 3.0, "int"),
    ("INT", 2**31, "int"),
    ("INT", "5", "int"),
    ("INT16", 40000, "int16_t"),
    ("UNSIGNED", -1, "unsigned"),
    ("BOOL", "yes", "bool"),
    ("DOUBLE", "5", "double"),
    ("TEXT", 5, "str"),
    ("PAIR", (1, 2, 3), "pairOfInts"),
    ("PAIR", (1, 40000), "pairOfInts"),
    ("FLOATS", "12", "listOfFloat"),
    ("GSK", [1.0], "List_uint16"),
    ("GSK", [70000], "List_uint16"),
    ("GSK", [-1], "List_uint16"),
    ("GSK", "123", "List_uint16"),
    ("ARTICLE", 5, "str"),
    ("PALETTE", 5, "Palette"),
    ("SNUC_TABLE", [(1.0, 2.0)], "SnucTable"),
    ("DEAD_PIXELS", [], "DeadPixels"),
    ("PIXELS", [5], "ListPixelCoordinates"),
    ("TIME", 4294967296, "unsigned"),
    ("TIME", -1, "unsigned"),
    ("TIME", 1.5, "unsigned"),
    ("VIDEO_FORMAT", 1, "VideoFormat"),
    ("VIDEO_FORMAT", zirude.Baudrate.B_115200, "VideoFormat"),
    ("PRESET", 1, "PresetId"),
    ("PRESETS", ["x"], "List_PresetId"),
    ("PRESETS", "abc", "List_PresetId"),
])
def test_refused_values_name_the_expected_type_and_write_nothing(bench, key, written, type_name):
    before = bench.get(key)
    assert raised(RuntimeError, bench.set, key, written) == invalid(type_name)
    assert raised(RuntimeError, bench.setAndConfirm, key, written) == invalid(type_name)
    assert plain(bench.get(key)) == plain(before)


def test_refusals_that_are_not_conversions_keep_their_own_messages(bench):
    assert raised(RuntimeError, bench.set, "ARTICLE", "DOD640-R-P-H25") == "Invalid format"
    assert raised(RuntimeError, bench.set, "ARTICLE", "DOD640-R-P-H25-7") == "Article number error"
    assert raised(RuntimeError, bench.set, "VIDEO_FORMAT", "nonsense") == "Invalid enum value!"
    # Names are read by the plain setter only; a confirmed write takes members.
    assert raised(RuntimeError, bench.setAndConfirm, "VIDEO_FORMAT", "POST_IGC") == invalid("VideoFormat")
    # An empty reference is no conversion error: pybind11 reports the call's arguments as incompatible.
    with pytest.raises(TypeError):
        bench.set("PALETTE", None)
    with pytest.raises(TypeError):
        bench.set("PIXELS", [zirude.PixelCoordinates(1, 1), None])
    assert raised(RuntimeError, bench.get, "UNAVAILABLE") == "Unsupported property!"
    # The first part of an article number that holds an error, in field order, is what a read raises.
    assert raised(RuntimeError, bench.get, "ARTICLE_BROKEN") == "Unknown core type"
    # Versions and serial numbers have no writers.
    with pytest.raises(RuntimeError):
        bench.set("VERSION", "1.2.3")


def test_describe_texts(bench):
    assert bench.describe("INT") == "Type: int | Info: Frames per second"
    assert bench.describe("UNSIGNED") == "Type: unsigned"
    assert bench.describe("TIME") == "Type: unsigned"
    assert bench.describe("SNUC_TABLE") == "Type: SnucTable"
    assert bench.describe("NUC") == "Type: List_float"
    assert bench.describe("PRESET") == "Type: PresetId"
    assert bench.describe("PRESETS") == "Type: List_PresetId"
    assert bench.describe("FLOAT_PAIR") == "Type: pairOfFloats"
    assert bench.describe("BAUDRATE").startswith("Values: [")
    assert bench.describe("BAUDRATE").endswith("] | Type: Baudrate")


@pytest.mark.parametrize("key, expected", [
    ("INT", [0, 100]),
    ("UNSIGNED", [1, 4294967295]),
    ("DOUBLE", [-1.5, 10.5]),
    ("INT_FREE", []),
    ("INT16", []),
    ("FLOAT", []),
    ("BOOL", None),
    ("TEXT", None),
    ("VIDEO_FORMAT", None),
    ("PRESET", None),
    ("TIME", None),
    ("PALETTE", None),
])
def test_numeric_ranges(bench, key, expected):
    # None: the entry has no range function, which callers report as "Property has no numeric range".
    assert bench.range(key) == expected
    if expected:
        assert all(type(bound) is type(expected[0]) for bound in bench.range(key))


def test_a_value_the_property_refuses_keeps_the_refusal_message(bench):
    reads = bench.reads("INT")
    message = raised(RuntimeError, bench.setAndConfirm, "INT", 101)
    assert message and message != invalid("int")
    assert raised(RuntimeError, bench.set, "INT", -1) == message
    # Refused before anything was written, so nothing is read back or waited for.
    assert bench.reads("INT") == reads
    assert bench.slept() == 0
    assert bench.get("INT") == 5


def test_confirmed_writes(bench):
    bench.setAndConfirm("INT", 7)
    assert bench.get("INT") == 7
    bench.setAndConfirm("GSK", [8000, 9000])
    assert bench.get("GSK") == [8000, 9000]
    bench.setAndConfirm("PRESET", preset())
    assert bench.slept() == 0

    # The core rounds what it is given, so the read-back never matches.
    reads = bench.reads("ROUNDED")
    assert raised(RuntimeError, bench.setAndConfirm, "ROUNDED", 2.4) == "setValueAndConfirm verification failed"
    assert bench.get("ROUNDED") == 2.0
    assert bench.slept() == pytest.approx(0.11)
    assert bench.reads("ROUNDED") - reads == 11

    assert raised(RuntimeError, bench.setAndConfirm, "FLOAT", NAN) == "setValueAndConfirm verification failed"
    assert math.isnan(bench.get("FLOAT"))


def test_composite_round_trips(bench):
    bench.set("SNUC_TABLE", zirude.SnucTable([(1.5, 2.5), (3, 4)]))
    assert bench.get("SNUC_TABLE").data == [(1.5, 2.5), (3.0, 4.0)]

    palette = zirude.Palette("ramp", [[i, 255 - i, i // 2] for i in range(256)])
    bench.setAndConfirm("PALETTE", palette)
    read = bench.get("PALETTE")
    assert read is not palette
    assert plain(read) == plain(palette)

    dead = zirude.DeadPixels()
    dead.insertDeadPixel(zirude.DeadPixel(3, 4))
    bench.set("DEAD_PIXELS", dead)
    assert [str(pixel) for pixel in bench.get("DEAD_PIXELS").getDeadPixelsList()] == [
        str(pixel) for pixel in dead.getDeadPixelsList()]

    twice = zirude.PixelCoordinates(1, 1)
    bench.set("PIXELS", (twice, zirude.PixelCoordinates(5, 10), twice))
    assert [(p.x, p.y) for p in bench.get("PIXELS")] == [(1, 1), (5, 10), (1, 1)]
    bench.set("PIXELS", [])
    assert bench.get("PIXELS") == []

    # Image data is shown at 640 x 480, whatever its byte count.
    assert raised(RuntimeError, bench.get, "IMAGE") == "Invalid image data size!"
    frame = from_state(zirude.ImageData, (zirude.ImageDataType.PRE_IGC, [7] * (2 * 640 * 480)))
    bench.set("IMAGE", frame)
    read = bench.get("IMAGE")
    assert (read.getWidth(), read.getHeight(), read.getDataType()) == (640, 480, zirude.ImageDataType.PRE_IGC)
    assert plain(read) == plain(frame)

    assert bench.get("VERSION") == "1.10.0"
    assert bench.get("SERIAL") == "17-03-045"


@pytest.mark.parametrize("stored, seconds", [
    ("1970-01-01 00:00:00", 0),
    ("1970-01-01 00:00:00.999999", 0),
    ("2001-09-09 01:46:40", 1000000000),
    ("2106-02-07 06:28:15", 4294967295),
    # Outside the 32-bit range the count wraps.
    ("1969-12-31 23:59:59", 4294967295),
    ("2106-02-07 06:28:16", 0),
])
def test_time_points_read_as_seconds_since_1970(bench, stored, seconds):
    bench.storeTime(stored)
    assert bench.get("TIME") == seconds


def test_preset_entries(bench):
    bench.set("PRESETS", (preset(), preset(preset_range=zirude.Range.R2)))
    assert [str(p) for p in bench.get("PRESETS")] == [str(preset()), str(preset(preset_range=zirude.Range.R2))]
    bench.setAndConfirm("PRESETS", [])
    assert bench.get("PRESETS") == []
    bench.set("PRESET", preset(lens=zirude.Lens.ZAV_75))
    assert bench.get("PRESET").lens == zirude.Lens.ZAV_75


def test_preset_id_texts_and_fields():
    value = preset()
    fields = "lens VAZ_35, lensVariant A, presetVersion PRESET_VERSION_WITH_SNUC, range R1"
    assert str(value) == f"PresetId: {fields}"
    assert repr(value) == f"<PresetId: {fields}>"
    assert value != preset()
    assert list(zirude.PresetVersion.__members__) == [
        "PRESET_VERSION_NOT_DEFINED", "PRESET_VERSION_WITH_SNUC", "PRESET_VERSION_WITH_ONUC"]

    value.lens = zirude.Lens(99)
    assert int(value.lens) == 99
    for text in (str, repr):
        assert raised(IndexError, text, value) == "invalid map<K, T> key"
    assert len(value.__getstate__()) == 4

    rebuilt = pickle.loads(pickle.dumps(preset()))
    assert str(rebuilt) == str(preset())


@pytest.mark.parametrize("field, replacement", [
    ("lens", zirude.Lens.ZAV_9),
    ("lensVariant", zirude.LensVariant.B),
    ("presetVersion", zirude.PresetVersion.PRESET_VERSION_WITH_ONUC),
    ("range", zirude.Range.R2),
])
def test_preset_id_fields_are_read_as_values_of_their_own(field, replacement):
    value = preset()
    before = getattr(value, field)
    original = int(before)
    keyed = {before: "before"}
    assert getattr(value, field) is not before
    setattr(value, field, replacement)
    assert int(before) == original and getattr(value, field) == replacement
    assert keyed[before] == "before"


@pytest.mark.parametrize("call", [
    lambda: zirude.PresetId(1, 1, 1, 1),
    lambda: zirude.PresetId(lens=zirude.Lens.VAZ_35, lensVariant=zirude.LensVariant.A,
                            presetVersion=zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, range=zirude.Range.R1),
    lambda: setattr(preset(), "range", zirude.Lens.VAZ_35),
    lambda: zirude.PresetId.__new__(zirude.PresetId).__setstate__([zirude.Lens.VAZ_35, zirude.LensVariant.A,
                                   zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1]),
])
def test_preset_id_refuses_other_kinds(call):
    with pytest.raises(TypeError):
        call()


def test_preset_id_state_checks():
    blank = zirude.PresetId.__new__(zirude.PresetId)
    assert raised(RuntimeError, blank.__setstate__, (zirude.Lens.VAZ_35,) * 3) == "Invalid state!"
    message = raised(RuntimeError, blank.__setstate__, (1, zirude.LensVariant.A,
                                                        zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1))
    assert message.startswith("Unable to cast Python instance of type <class 'int'>")


def test_visible_properties():
    names = [name[len("BENCH_"):] for name in zirude_testing.PropertyBench().visible()]
    assert "INTERNAL" not in names and "UNAVAILABLE" not in names
    assert names[:3] == ["INT", "INT_FREE", "INT16"] and names[-1] == "LAST"

    broken = zirude_testing.PropertyBench(True).visible()
    assert broken[-1] == "error: Property type is not registered!"
    assert broken[:-1] == [f"BENCH_{name}" for name in names[:-1]]
