# What a build compiles, read from the compile commands CMake writes into its folder
# (CMAKE_EXPORT_COMPILE_COMMANDS): each target's sources and the arguments each is compiled with.
# ctest names the build folder in ZIRUDE_BUILD_DIR; run by hand, the default build/ is read.
#
# A batched (unity) build compiles generated files named .../<target>.dir/Unity/unity_<n>_cxx.cxx, each
# including its sources by their full paths; a source left out of the batches is compiled by its own
# name. Either way the object file lies in .../CMakeFiles/<target>.dir/, which names the target.
import collections
import json
import os
import re
import shlex

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.environ.get("ZIRUDE_BUILD_DIR", os.path.join(ROOT, "build"))

Target = collections.namedtuple("Target", "sources commands")

_TARGET_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
_BATCH = re.compile(r"\.dir/Unity/unity_\w+\.cxx$")
_BATCH_MEMBER = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def _source_name(path):
    """A source by its path below the source tree where it lies there, else by its full path."""
    relative = os.path.relpath(path, ROOT)
    return path if relative.startswith("..") else relative


def targets(build_dir=BUILD_DIR):
    """{target name: Target(sorted source names, list of compiler argument lists)} of the build."""
    path = os.path.join(build_dir, "compile_commands.json")
    if not os.path.exists(path):
        raise FileNotFoundError(f"{path} is missing: configure the build first (scripts/build)")
    with open(path, encoding="utf-8") as commands:
        entries = json.load(commands)
    sources = collections.defaultdict(set)
    commands = collections.defaultdict(list)
    for entry in entries:
        arguments = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        target = _TARGET_OBJECT.search(arguments[arguments.index("-o") + 1]).group(1)
        compiled = os.path.join(entry["directory"], entry["file"])
        if _BATCH.search(compiled):
            with open(compiled, encoding="utf-8") as batch:
                members = _BATCH_MEMBER.findall(batch.read())
        else:
            members = [compiled]
        sources[target].update(_source_name(os.path.normpath(member)) for member in members)
        commands[target].append(arguments)
    return {name: Target(sorted(sources[name]), commands[name]) for name in sources}
