# A benchmark measures code as users build it. Its own sources and everything it times or compares
# against are compiled with the library's optimisation, never with the tests' cheaper -O1: the
# simulated core (linked by the calibration benchmark, run as a program by the serial one) and the
# test support (the reference solver of the dead-pixel benchmark, the simulated core's runner). The
# test programs keep -O1 where the library is optimised further, which keeps CI's build cheap.
from build_commands import targets

TIMED_BY_BENCHMARKS = ["zirude_sim", "zirude_sim_core", "zirude_test_support"]


def optimisation(arguments):
    """The -O option that decides a compilation: the last one given, or -O0 when none is."""
    return next((argument for argument in reversed(arguments) if argument.startswith("-O")), "-O0")


def levels(target):
    return {optimisation(arguments) for arguments in target.commands}


def test_benchmarks_and_what_they_time_are_built_like_the_library():
    built = targets()
    product = levels(built["zirude_core"])
    assert len(product) == 1
    benchmarks = sorted(name for name in built if name.endswith("_bench"))
    assert benchmarks
    differing = [f"{name}: {sorted(levels(built[name]))}" for name in benchmarks + TIMED_BY_BENCHMARKS
                 if levels(built[name]) != product]
    assert not differing, f"built otherwise than the library ({sorted(product)}):\n" + "\n".join(differing)
    if product & {"-O2", "-O3", "-Os"}:
        assert levels(built["zirude_unit_tests"]) == {"-O1"}
