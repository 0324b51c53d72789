# Every function of every class and enum of the module, called the way a careless or hostile program
# might: with an object that was never constructed wherever one of the module's classes is taken,
# with None as `self`, every property accessor handed objects it was not made for, every object
# reduced for pickling under every protocol and given another class, objects of subclasses copied with
# their attributes, and subclasses given other bases. Each walk runs in a child process, so that a
# crash fails its test naming the call, instead of ending the run; the child prints each call before
# making it.
import copy
import json
import pickle
import re
import subprocess
import sys

import pytest

import zirude

from support import blank, from_state, plain, refusal, sample

# What constructs an object receives the bare instance as `self`.
CONSTRUCTORS = {"__init__", "__setstate__"}
SIGNATURE = re.compile(r"^(?:\d+\. )?\w*\((.*)\) -> .*$")
PLAIN_VALUES = {"str": "", "int": 0, "float": 0.0, "bool": False, "object": None, "handle": None, "tuple": ()}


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
    """(name, function, annotations, bound) per overload of every method, property accessor and
    constructor; `bound` tells whether the first argument is the object (or, for a class-level
    property, the class), as it is for all but static methods."""
    for member, value in vars(cls).items():
        bound = not isinstance(value, staticmethod)
        accessors = [(f"{member}.{part}", getattr(value, part)) for part in ("fget", "fset")] \
            if isinstance(value, property) else [(member, getattr(value, "__func__", value))]
        for name, function in accessors:
            if type(function).__name__ != "builtin_function_or_method":
                continue
            for line in (function.__doc__ or "").splitlines():
                match = SIGNATURE.match(line)
                if match and match.group(1) != "*args, **kwargs":
                    yield name, function, parameters(match.group(1)), bound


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


def error_text(error):
    return f"{type(error).__name__}: {error}"


def record(call, expected, attempt, describe=error_text):
    """Prints the call, makes it, and prints what it did beside what it should have done."""
    print(json.dumps({"call": call}), flush=True)
    try:
        outcome = attempt()
    except Exception as error:  # the outcome is compared by the test
        outcome = describe(error)
    print(json.dumps({"call": call, "outcome": outcome, "expected": expected}), flush=True)


def walk_unconstructed(class_name):
    """Calls every function of the class once per parameter of a module class, with a never-constructed
    object there (in a list: after a valid one) and valid values elsewhere."""
    cls = getattr(zirude, class_name)
    for name, function, annotations, _ in functions(cls):
        constructs = name in CONSTRUCTORS
        for position, annotation in enumerate(annotations):
            expected, listed = module_class(annotation)
            if not expected or (constructs and position == 0):
                continue
            arguments = [value_for(other) for other in annotations]
            arguments[position] = [sample(expected), blank(expected)] if listed else blank(expected)
            if constructs:
                arguments[0] = cls.__new__(cls)
            record(f"{class_name}.{name}({', '.join(annotations)}) with {expected} #{position}",
                   f"TypeError: {refusal(expected)}", lambda: function(*arguments) and "returned")


def walk_none_as_self(class_name):
    """Calls every method, property accessor and constructor of the class with None as `self` and
    valid values elsewhere."""
    for name, function, annotations, bound in functions(getattr(zirude, class_name)):
        if bound:
            arguments = [None] + [value_for(other) for other in annotations[1:]]
            record(f"{class_name}.{name}({', '.join(annotations)}) with None as self", "TypeError",
                   lambda: function(*arguments) and "returned", lambda error: type(error).__name__)


def rebuilt(reduction, original):
    """What the object rebuilt from a reduction, as pickle would rebuild it, is beside the original."""
    function, arguments, state = reduction
    copy = function(*arguments)
    copy.__setstate__(state)
    return "an equal object" if type(copy) is type(original) and plain(copy) == plain(original) \
        else f"{type(copy).__name__} {plain(copy)!r}"


def walk_reductions(class_name):
    """Reduces a working object of the class as pickle and copy do, under every protocol: a class with
    a pickled state rebuilds an equal object, any other refuses with TypeError."""
    original = sample(class_name)
    reductions = {"__reduce__()": original.__reduce__}
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        reductions[f"__reduce_ex__({protocol})"] = lambda protocol=protocol: original.__reduce_ex__(protocol)
        reductions[f"object.__reduce_ex__(x, {protocol})"] = \
            lambda protocol=protocol: object.__reduce_ex__(original, protocol)
    expected = "an equal object" if hasattr(type(original), "__setstate__") \
        else f"TypeError: cannot pickle '{class_name}' object"
    for label, reduce in reductions.items():
        record(f"{class_name}.{label}", expected, lambda: rebuilt(reduce(), original))


def subclass_object(class_name, name="Derived", namespace=None, state=None):
    """An object of a Python subclass of the class, holding the sample's value or the given state. The
    subclass is a global of this script, so that pickle finds it."""
    cls = getattr(zirude, class_name)
    derived = type(f"{name}{class_name}", (cls,), namespace or {})
    globals()[derived.__name__] = derived
    if hasattr(cls, "__members__"):
        return derived(int(sample(class_name)))
    if not hasattr(cls, "__setstate__"):
        return derived()
    return from_state(derived, state or sample(class_name).__getstate__())


COPIES = {**{f"pickle protocol {protocol}": lambda value, protocol=protocol: pickle.loads(pickle.dumps(value, protocol))
             for protocol in range(pickle.HIGHEST_PROTOCOL + 1)},
          "copy.copy": copy.copy, "copy.deepcopy": copy.deepcopy}
# The sample's 640 x 480 frame would make each copy slow.
SMALL_STATES = {"ImageData": (zirude.ImageDataType.PRE_IGC, [7] * 8, 2, 2)}


def kept(duplicate, original, shallow):
    """Whether the copy is of the original's class and holds its value and attributes: a shallow copy
    the original's own attributes, any other copies of them, its reference to itself included."""
    if type(duplicate) is not type(original) or plain(duplicate.__getstate__()) != plain(original.__getstate__()):
        return f"{type(duplicate).__name__} {plain(duplicate.__getstate__())!r}"
    tag, itself = getattr(duplicate, "tag", None), getattr(duplicate, "itself", None)
    if tag != [1] or (tag is original.tag) != shallow or itself is not (original if shallow else duplicate):
        named = {id(original): "the original", id(duplicate): "the copy"}.get(id(itself), repr(itself))
        return f"tag {tag!r}, itself {named}"
    return "same class, value and attributes"


def walk_subclass_copies(class_name):
    """Copies objects of Python subclasses of the class that hold attributes beside their value, in their
    `__dict__` or in slots, one of them the object itself, by every pickling protocol and copy: a class
    with a pickled state gives an object of the same subclass with that value and those attributes, any
    other refuses with TypeError."""
    stateful = hasattr(getattr(zirude, class_name), "__setstate__")
    for name, namespace in (("Attributed", {}), ("Slotted", {"__slots__": ("tag", "itself")})):
        original = subclass_object(class_name, name, namespace, SMALL_STATES.get(class_name))
        original.tag, original.itself = [1], original
        expected = "same class, value and attributes" if stateful \
            else f"TypeError: cannot pickle '{type(original).__name__}' object"
        for label, make in COPIES.items():
            record(f"{class_name}: {label} of a {type(original).__name__}", expected,
                   lambda: kept(make(original), original, make is copy.copy))


def mixed(cls, other):
    """A Python class deriving from both classes, or None where Python refuses to make one."""
    try:
        return type(f"{cls.__name__}And{other.__name__}", (cls, other), {})
    except TypeError:
        return None


# Python's own setter of `__class__`, which a class's attributes cannot hide.
RAW_CLASS_SETTER = object.__dict__["__class__"].__set__


def walk_class_assignments(class_name):
    """Gives objects another class as `__class__`, by assignment and through Python's own setter: a
    working object of the class every other class of the module and a subclass of its own, and an object
    of a subclass of the class every other class, a subclass of each and each class deriving from both.
    Each is refused, and the object keeps its class and value."""
    cls = getattr(zirude, class_name)
    others = [getattr(zirude, name) for name in classes() if name != class_name]
    original = sample(class_name)
    targets = others + [type("Derived", (cls,), {})]
    derived = subclass_object(class_name)
    derived_targets = others + [type(f"Derived{other.__name__}", (other,), {}) for other in others] + \
        [target for target in (mixed(cls, other) for other in others) if target is not None]

    def assign(call, instance, target, raw):
        kept = type(instance)
        try:
            if raw:
                RAW_CLASS_SETTER(instance, target)
            else:
                instance.__class__ = target
        finally:
            if type(instance) is not kept:
                # Nothing of the object may run under the wrong class, not even its destructor.
                print(json.dumps({"call": call, "outcome": "changed", "expected": ""}))
                sys.exit(3)
        return "accepted"

    for instance, candidates in ((original, targets), (derived, derived_targets)):
        name = type(instance).__name__
        before = plain(instance)
        message = f"TypeError: __class__ assignment: the class of a '{name}' object cannot be changed"
        for target in candidates:
            for raw, route in ((False, "{}.__class__ = {}"), (True, "object.__class__.__set__({}, {})")):
                call = f"{class_name}: " + route.format(name, target.__name__)
                record(call, message, lambda: assign(call, instance, target, raw))
        # Once per object: its state is long for some classes.
        record(f"{class_name}: {name} after each assignment", "kept its value",
               lambda: "kept its value" if plain(instance) == before else f"became {plain(instance)!r}")


class Mixin:
    """A pure Python base."""


class OtherMixin:
    """Another pure Python base."""


# Python's own setter of `__bases__`.
RAW_BASES_SETTER = type.__dict__["__bases__"].__set__


def walk_base_assignments(class_name):
    """Gives Python classes new bases, by assignment and through Python's own setter: a subclass of the
    class each other class of the module in place of the class, none of them, and the class beside
    another; a subclass of that subclass a class deriving from the class and another; and a class
    deriving from none of the module's classes the class. Each is refused and the class keeps its bases;
    exchanging a pure Python base beside the class stays allowed."""
    cls = getattr(zirude, class_name)
    others = [getattr(zirude, name) for name in classes() if name != class_name]
    derived = type(f"Derived{class_name}", (cls, Mixin), {})
    grandchild = type(f"Grandchild{class_name}", (derived,), {})
    # Of the subclass's layout, so that Python's own checks let it in.
    both = next(target for target in (mixed(cls, other) for other in others) if target is not None)
    unrelated = type(f"Unrelated{class_name}", (cls.__base__,), {})
    changes = [(derived, (other,)) for other in others] + \
        [(derived, (cls.__base__,)), (derived, (cls, others[0])), (grandchild, (both,)), (unrelated, (cls,))]

    def assign(target, bases, raw):
        before = target.__bases__
        if raw:
            RAW_BASES_SETTER(target, bases)
        else:
            target.__bases__ = bases
        return "accepted" if target.__bases__ == bases else f"kept {before!r}"

    for target, bases in changes + [(derived, (cls, OtherMixin))]:
        refused = OtherMixin not in bases
        expected = f"TypeError: __bases__ assignment: the zirude classes that '{target.__name__}' derives from " \
            "cannot change" if refused else "accepted"
        for raw, route in ((False, "{}.__bases__ = {}"), (True, "type.__bases__.__set__({}, {})")):
            call = f"{class_name}: " + route.format(target.__name__, tuple(base.__name__ for base in bases))
            record(call, expected, lambda: assign(target, bases, raw))


def properties(cls):
    """(name, property, class-level) per property of the class's own dictionary; a class-level one is
    handed the class where the others are handed an object."""
    for name, value in vars(cls).items():
        if isinstance(value, property):
            yield name, value, type(value).__name__ == "pybind11_static_property"


def takes_any_object(function):
    """Whether a pybind11 function takes a plain object first, rather than one of the module's classes."""
    match = SIGNATURE.match((function.__doc__ or "").splitlines()[0]) if function is not None else None
    return bool(match) and parameters(match.group(1))[:1] in (["handle"], ["object"])


def answered(attempt):
    attempt()
    return "answered"


def walk_accessors(class_name):
    """Hands the getter and setter of every property of the class, directly and through `__get__` and
    `__set__`, each object it was not made for: None, a number, the class where an object is due or an
    object where the class is due, a never-constructed object, and another class and its object. Each
    is refused with TypeError or AttributeError; only an accessor that takes any object may answer."""
    cls = getattr(zirude, class_name)
    names = classes()
    other = names[(names.index(class_name) + 1) % len(names)]
    strangers = {"None": None, "0": 0, "the class": cls, "an object": sample(class_name),
                 "a blank object": blank(class_name), other: getattr(zirude, other),
                 f"a {other} object": sample(other)}
    for name, descriptor, class_level in properties(cls):
        getter, setter = descriptor.fget, descriptor.fset
        value = None if class_level else getattr(sample(class_name), name)
        calls = {}
        for label, stranger in strangers.items():
            if label == ("the class" if class_level else "an object"):
                continue
            if getter is not None:
                calls[f"fget({label})"] = (getter, lambda s=stranger: getter(s))
            if setter is not None:
                calls[f"fset({label}, value)"] = (setter, lambda s=stranger: setter(s, value))
            if class_level:
                calls[f"__get__(None, {label})"] = (getter, lambda s=stranger: descriptor.__get__(None, s))
            elif stranger is not None:  # None there asks for the property itself
                calls[f"__get__({label}, {class_name})"] = (getter, lambda s=stranger: descriptor.__get__(s, cls))
            calls[f"__set__({label}, value)"] = (setter, lambda s=stranger: descriptor.__set__(s, value))
        for call, (function, attempt) in calls.items():
            sound = ["refused", "answered"] if not class_level and takes_any_object(function) else "refused"
            record(f"{class_name}.{name}.{call}", sound, lambda: answered(attempt),
                   lambda error: "refused" if isinstance(error, (TypeError, AttributeError)) else error_text(error))


WALKS = {
    "unconstructed": walk_unconstructed,
    "none as self": walk_none_as_self,
    "accessors": walk_accessors,
    "reductions": walk_reductions,
    "class assignments": walk_class_assignments,
    "subclass copies": walk_subclass_copies,
    "base assignments": walk_base_assignments,
}


@pytest.mark.parametrize("walk", WALKS)
def test_every_class_answers_each_walk_without_crashing(walk):
    try:
        child = subprocess.run([sys.executable, __file__, walk], capture_output=True, timeout=120)
        output, failure = child.stdout, child.returncode and f"crashed ({child.returncode}): {child.stderr.decode()}"
    except subprocess.TimeoutExpired as timeout:
        output, failure = timeout.stdout or b"", "hung"
    records = [json.loads(line) for line in output.decode().splitlines() if line.startswith('{"call"')]
    assert not failure, f"{records[-1]['call'] if records else 'start-up'} {failure}"
    results = [record for record in records if "outcome" in record]
    # The accessors walk reaches the classes that have properties.
    reached = {name for name in classes() if walk != "accessors" or any(properties(getattr(zirude, name)))}
    assert {result["call"].split(".")[0].split(":")[0] for result in results} == reached
    # An expected list names every outcome that is sound.
    assert [result for result in results
            if result["outcome"] not in (result["expected"] if isinstance(result["expected"], list) else
                                         [result["expected"]])] == []


if __name__ == "__main__":
    for name in classes():
        WALKS[sys.argv[1]](name)
