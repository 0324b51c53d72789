# The module in a process with little address space left: the shared thread pool starts, at its first
# use, as many worker threads as still fit (each needs its stack), maybe none, and colourisation, YUYV
# conversion and the widening of 16-bit frame data give what they give without the limit. Before, the
# process ended (SIGABRT) when a worker could not start. The address space limit binds root as well,
# where a thread-count limit would not. And the module in a process pinned to a few CPUs (taskset, a
# container's cpuset): the pool starts no more threads than those CPUs, its caller's included, where
# more would only take turns on them. Each case is a new program (address_space_child.py), so that its
# pool starts under the limit; it runs under a time limit, so a hang fails the test.
import os
import subprocess
import sys

import pytest

import address_space_child
from address_space_child import THREAD_STACK

# Seconds the child may take for calls that take milliseconds.
TIME_LIMIT = 60


def run_child(room, cpus=None):
    """Answers the number of threads the child had besides its own and each call's digest. The child runs
    on the `cpus` given, as taskset would start it."""
    here = os.path.dirname(os.path.abspath(__file__))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([here] + [entry for entry in sys.path if entry]))
    env.pop("ZIRUDE_THREAD_STACK_SET", None)
    pin = None if cpus is None else lambda: os.sched_setaffinity(0, cpus)
    done = subprocess.run([sys.executable, os.path.join(here, "address_space_child.py"), str(room)], env=env,
                          capture_output=True, text=True, timeout=TIME_LIMIT, check=False, preexec_fn=pin)
    assert done.returncode == 0, f"the child ended with {done.returncode}:\n{done.stderr}"
    lines = done.stdout.splitlines()
    return int(lines[0]), dict(line.split() for line in lines[1:])


@pytest.fixture(scope="module")
def expected():
    """Each call's digest without a limit, from this process."""
    return {name: address_space_child.digest(call()) for name, call in address_space_child.calls().items()}


# The calls need about 2 MiB of their own. Less room than one thread's stack: no worker starts. Room for
# two stacks and a bit: at most two start, and where the pool wants more (four hardware threads or more),
# the next start fails. Either way 6 MiB are left for the calls.
SPARE = 6 << 20


@pytest.mark.parametrize("room", [SPARE, 2 * THREAD_STACK + SPARE], ids=["no-worker", "few-workers"])
def test_calls_under_an_address_space_limit_give_the_unlimited_results(expected, room):
    threads, results = run_child(room)
    assert results == expected
    assert threads <= room // THREAD_STACK


@pytest.mark.parametrize("pinned", [1, 2])
def test_a_pinned_process_starts_no_more_threads_than_its_cpus(expected, pinned):
    cpus = sorted(os.sched_getaffinity(0))[:pinned]
    if len(cpus) < pinned:
        pytest.skip(f"this process may use {len(cpus)} CPU")
    threads, results = run_child("unlimited", set(cpus))
    assert results == expected
    # Besides the caller, which takes part in every pass.
    assert threads <= pinned - 1
