# Palette: YCbCr derived from the RGB table, palette files and pickling.
import pickle

import pytest

from zirude import Palette

GRAY = [[i, i, i] for i in range(256)]


def rainbow():
    return [[i, 255 - i, (i * 3) % 256] for i in range(256)]


def test_ycbcr_is_derived_from_rgb():
    assert Palette("red", [[255, 0, 0]] * 256).getYCbCr() == [[76, 85, 255]] * 256
    assert Palette("gray", GRAY).getYCbCr() == [[i, 128, 128] for i in range(256)]
    assert Palette("rainbow", rainbow()).getRgb() == rainbow()


@pytest.mark.parametrize(
    "name, rgb",
    [("short", GRAY[:255]), ("long", GRAY + [[0, 0, 0]]), ("wide", [[1, 2, 3, 4]] * 256),
     ("big", [[256, 0, 0]] * 256), ("negative", [[-1, 0, 0]] * 256), ("float", [[1.0, 0, 0]] * 256), (5, GRAY)],
)
def test_tables_of_other_shapes_are_refused(name, rgb):
    with pytest.raises(TypeError):
        Palette(name, rgb)


def test_name_texts():
    palette = Palette("gray", GRAY)
    palette.setName("iron")
    assert (palette.getName(), repr(palette), str(palette)) == ("iron", "<Palette: iron>", "Palette: iron")
    assert palette.getRgb() == GRAY


def test_file_round_trip_takes_the_file_name(tmp_path):
    palette = Palette("rainbow", rainbow())
    palette.save(str(tmp_path / "iron.pal"))
    assert (tmp_path / "iron.pal").read_text().splitlines()[:2] == ["0;255;0", "1;254;3"]
    loaded = Palette.load(str(tmp_path / "iron.pal"))
    assert loaded.getName() == "iron"
    assert (loaded.getRgb(), loaded.getYCbCr()) == (palette.getRgb(), palette.getYCbCr())


@pytest.mark.parametrize(
    "lines",
    [["1;2;3"] * 255, ["1;2;3"] * 257, ["1;2"] + ["1;2;3"] * 255, ["1;2;256"] + ["1;2;3"] * 255,
     ["1;-1;3"] + ["1;2;3"] * 255, ["1;2;3;4"] + ["1;2;3"] * 255, ["a;b;c"] + ["1;2;3"] * 255],
    ids=["255 lines", "257 lines", "two values", "above 255", "negative", "four values", "not numbers"],
)
def test_files_that_are_not_palettes_are_refused(tmp_path, lines):
    path = tmp_path / "bad.pal"
    path.write_text("\n".join(lines) + "\n")
    with pytest.raises(RuntimeError, match=r"^Read failed\.$"):
        Palette.load(str(path))


def test_missing_file_and_unwritable_path(tmp_path):
    with pytest.raises(RuntimeError, match=r"^Read failed\.$"):
        Palette.load(str(tmp_path / "missing.pal"))
    with pytest.raises(RuntimeError, match=r"^Save failed\.$"):
        Palette("gray", GRAY).save(str(tmp_path / "no-such-folder" / "gray.pal"))


def test_a_path_holding_a_nul_is_refused_before_any_file_is_touched(tmp_path):
    (tmp_path / "iron").write_text("\n".join(["1;2;3"] * 256) + "\n")
    before = sorted(tmp_path.iterdir())
    for call in (lambda path: Palette("gray", GRAY).save(path), Palette.load):
        for path in (str(tmp_path / "iron\0.pal"), str(tmp_path / "new\0.pal")):
            with pytest.raises(ValueError, match="^embedded null character in path$"):
                call(path)
    assert sorted(tmp_path.iterdir()) == before


def test_a_name_that_is_not_utf8_reads_with_replacement_characters(tmp_path):
    path = bytes(tmp_path) + b"/\xffiron\xc3.pal"
    with open(path, "w") as file:
        file.write("\n".join(["1;2;3"] * 256) + "\n")
    palette = Palette.load(path)
    assert (palette.getName(), str(palette), repr(palette)) == (
        "\ufffdiron\ufffd", "Palette: \ufffdiron\ufffd", "<Palette: \ufffdiron\ufffd>")
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        assert pickle.loads(pickle.dumps(palette, protocol)).getName() == "\ufffdiron\ufffd"


def test_pickling():
    palette = Palette("rainbow", rainbow())
    loaded = pickle.loads(pickle.dumps(palette))
    assert (loaded.getName(), loaded.getRgb(), loaded.getYCbCr()) == (
        palette.getName(), palette.getRgb(), palette.getYCbCr())
    with pytest.raises(RuntimeError, match="^Invalid state!$"):
        Palette.__new__(Palette).__setstate__(("a", GRAY, 1))
    with pytest.raises(RuntimeError):
        Palette.__new__(Palette).__setstate__(("a", GRAY[:3]))
