# Objects made with Cls.__new__(Cls), as unpickling does before __setstate__, hold no C++ value.
# Wherever pybind11 loads an object of the module's classes or enums, as `self` or as an argument, it
# refuses such an object instead of handing the function memory that was never constructed.
import json
import re
import subprocess
import sys

import pytest

import zirude
import zirude_testing

from support import from_state, sample

# What constructs an object receives the bare instance as `self`.
CONSTRUCTORS = {"__init__", "__setstate__"}
SIGNATURE = re.compile(r"^(?:\d+\. )?\w*\((.*)\) -> .*$")
PLAIN_VALUES = {"str": "", "int": 0, "float": 0.0, "bool": False, "object": None, "handle": None}


def refusal(name):
    return f"{name} object was never constructed: create it by calling {name}(...)"


def blank(name):
    cls = getattr(zirude, name)
    return cls.__new__(cls)


def classes():
    return sorted(name for name, value in vars(zirude).items() if isinstance(value, type))


def parameters(text):
    """The annotations of a pybind11 parameter list ("x: int, pixel coordinates: zirude.Foo = ...")."""
    annotations, depth, start = [], 0, 0
    for position, char in enumerate(text + ","):
        depth += {"[": 1, "]": -1}.get(char, 0)
        if char == "," and depth == 0:
            annotations.append(text[start:position].strip().split(": ", 1)[1].split(" = ")[0])
            start = position + 1
    return annotations if text else []


def functions(cls):
    """(name, function, annotations) per overload of every method, property accessor and constructor."""
    for member, value in vars(cls).items():
        accessors = [(f"{member}.{part}", getattr(value, part)) for part in ("fget", "fset")] \
            if isinstance(value, property) else [(member, getattr(value, "__func__", value))]
        for name, function in accessors:
            if type(function).__name__ != "builtin_function_or_method":
                continue
            for line in (function.__doc__ or "").splitlines():
                match = SIGNATURE.match(line)
                if match and match.group(1) != "*args, **kwargs":
                    yield name, function, parameters(match.group(1))


def module_class(annotation):
    """The module's class an annotation names, directly or as the item of a list, else None."""
    match = re.fullmatch(r"(List\[)?zirude\.(\w+)\]?", annotation)
    return (match.group(2), bool(match.group(1))) if match else (None, False)


def value_for(annotation):
    name, listed = module_class(annotation)
    if name:
        return [sample(name)] if listed else sample(name)
    if annotation.startswith("List["):
        return []
    return PLAIN_VALUES[annotation]  # a KeyError names an annotation this walk cannot fill yet


def walk(class_name):
    """Calls every function of the class once per parameter of a module class, with a never-constructed
    object there (in a list: after a valid one) and valid values elsewhere; prints what each call did."""
    cls = getattr(zirude, class_name)
    for name, function, annotations in functions(cls):
        constructs = name in CONSTRUCTORS
        for position, annotation in enumerate(annotations):
            expected, listed = module_class(annotation)
            if not expected or (constructs and position == 0):
                continue
            arguments = [value_for(other) for other in annotations]
            arguments[position] = [sample(expected), blank(expected)] if listed else blank(expected)
            if constructs:
                arguments[0] = cls.__new__(cls)
            call = f"{class_name}.{name}({', '.join(annotations)}) with {expected} #{position}"
            # Written first, so a crash shows which call it was.
            print(json.dumps({"call": call}), flush=True)
            try:
                function(*arguments)
                outcome = "returned"
            except Exception as error:  # the outcome is compared below
                outcome = f"{type(error).__name__}: {error}"
            print(json.dumps({"call": call, "outcome": outcome, "expected": f"TypeError: {refusal(expected)}"}),
                  flush=True)


def test_every_function_refuses_a_never_constructed_object_wherever_it_takes_one():
    # A child process, so that a crash fails this test instead of ending the run.
    try:
        child = subprocess.run([sys.executable, __file__], capture_output=True, timeout=120)
        output, failure = child.stdout, child.returncode and f"crashed ({child.returncode}): {child.stderr.decode()}"
    except subprocess.TimeoutExpired as timeout:
        output, failure = timeout.stdout or b"", "hung"
    records = [json.loads(line) for line in output.decode().splitlines() if line.startswith('{"call"')]
    assert not failure, f"{records[-1]['call'] if records else 'start-up'} {failure}"
    results = [record for record in records if "outcome" in record]
    assert {result["call"].split(".")[0] for result in results} == set(classes())
    assert [result for result in results if result["outcome"] != result["expected"]] == []


# Values that reach a cast inside the module through a tuple or an object parameter.
@pytest.mark.parametrize("build, expected", [
    (lambda: from_state(zirude.DeadPixel, (blank("PixelCoordinates"), [])), "PixelCoordinates"),
    (lambda: from_state(zirude.DeadPixel, (zirude.PixelCoordinates(1, 1), [blank("PixelCoordinates")])),
     "PixelCoordinates"),
    (lambda: from_state(zirude.PresetId, (blank("Lens"), zirude.LensVariant.A,
                                          zirude.PresetVersion.PRESET_VERSION_WITH_SNUC, zirude.Range.R1)), "Lens"),
    (lambda: from_state(zirude.ImageData, (blank("ImageDataType"), [0] * (2 * 640 * 480))), "ImageDataType"),
])
def test_a_state_holding_a_never_constructed_object_is_refused(build, expected):
    with pytest.raises(TypeError) as info:
        build()
    assert str(info.value) == refusal(expected)


@pytest.mark.parametrize("key, value, expected", [
    ("PALETTE", lambda: blank("Palette"), "Palette"),
    ("SNUC_TABLE", lambda: blank("SnucTable"), "SnucTable"),
    ("DEAD_PIXELS", lambda: blank("DeadPixels"), "DeadPixels"),
    ("PIXELS", lambda: [zirude.PixelCoordinates(1, 1), blank("PixelCoordinates")], "PixelCoordinates"),
    ("VIDEO_FORMAT", lambda: blank("VideoFormat"), "VideoFormat"),
    ("PRESET", lambda: blank("PresetId"), "PresetId"),
    ("PRESETS", lambda: [sample("PresetId"), blank("PresetId")], "PresetId"),
])
def test_a_never_constructed_property_value_is_refused_and_nothing_is_written(key, value, expected):
    bench = zirude_testing.PropertyBench()
    before = repr(bench.get(key))
    for write in (bench.set, bench.setAndConfirm):
        with pytest.raises(TypeError) as info:
            write(key, value())
        assert str(info.value) == refusal(expected)
    assert repr(bench.get(key)) == before


@pytest.mark.parametrize("cls, call", [
    (zirude.Image, repr),
    (zirude.Palette, str),
    (zirude.Lens, repr),
    (zirude.Lens, hash),
    (zirude.PresetId, lambda preset: setattr(preset, "lens", zirude.Lens.VAZ_35)),
])
def test_a_call_on_an_unconstructed_object_names_the_class(cls, call):
    with pytest.raises(TypeError) as info:
        call(cls.__new__(cls))
    assert str(info.value) == refusal(cls.__name__)


def test_constructed_objects_of_subclasses_still_load_and_other_mismatches_keep_pybind11s_message():
    class Coordinates(zirude.PixelCoordinates):
        pass

    assert zirude.DeadPixel(Coordinates(3, 4)).getCoordinates().x == 3
    with pytest.raises(TypeError) as info:
        zirude.DeadPixel(Coordinates.__new__(Coordinates))
    assert str(info.value) == refusal("PixelCoordinates")
    # An argument that fits no overload before the never-constructed one is reported as pybind11 does.
    with pytest.raises(TypeError, match="^colorizeImageDataToArgb\\(\\): incompatible function arguments"):
        zirude.CoreManager().colorizeImageDataToArgb("ramp", blank("ImageData"))


def test_setstate_still_constructs_and_the_object_then_works():
    blank_coordinates = zirude.PixelCoordinates.__new__(zirude.PixelCoordinates)
    blank_coordinates.__setstate__((3, 4))
    assert (blank_coordinates.x, blank_coordinates.y) == (3, 4)


if __name__ == "__main__":
    for name in classes():
        walk(name)
