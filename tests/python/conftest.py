"""Fixtures of the Python tests: the sample installation, a scratch folder per test, new cases in it, and a
child interpreter for the scenarios that could end the process."""
import gc
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import pyflumo


def pytest_collection_modifyitems(config, items):
    """Keeps this ctest entry's share of a file's tests when FLUMO_TEST_SHARD="<k>/<n>" names one: every n-th
    test from the k-th (counting from 0), so that the shares of a long file run side by side."""
    shard = os.environ.get("FLUMO_TEST_SHARD")
    if not shard:
        return
    k, n = (int(number) for number in shard.split("/"))
    config.hook.pytest_deselected(items=[item for i, item in enumerate(items) if i % n != k])
    items[:] = [item for i, item in enumerate(items) if i % n == k]


@pytest.fixture(scope="session")
def installation():
    """The sample program directory, ending in '/'."""
    return os.environ["FLUMO_INSTALLATION_DIR"]


@pytest.fixture
def case_path(tmp_path):
    """The path of a case file in the test's own folder; nothing is there yet."""
    return str(tmp_path / "case.hxi")


@pytest.fixture
def model(case_path, installation):
    """A new, empty case, closed after the test."""
    m = pyflumo.create_new_flumo_case(case_path, installation)
    yield m
    m.close()


def copy_fixture_case(name, path):
    """Copies the fixture case of that name (without ".hxi") to the path; returns the path as a str."""
    shutil.copyfile(os.environ["FLUMO_FIXTURE_CASES_DIR"] + name + ".hxi", path)
    return str(path)


@pytest.fixture
def every_type_path(tmp_path):
    """A copy of the fixture case that holds one item of every sample type, in the test's own folder."""
    return copy_fixture_case("every_type", tmp_path / "every_type.hxi")


@pytest.fixture
def every_type(every_type_path, installation):
    """The fixture case of every sample type, opened; closed after the test."""
    m = pyflumo.FlumoModel(every_type_path, installation)
    yield m
    m.close()


def registered(cls):
    """The members a class registers, in registration order, without those every class gets."""
    return [name for name in vars(cls) if name not in ("__doc__", "__module__", "_pybind11_conduit_v1_")]


def collect():
    """Runs the garbage collector until nothing more is freed, so that a dropped object is really gone."""
    while gc.collect():
        pass


def run_child(code, **environment):
    """Runs the code in a child interpreter with this module's environment (and the given variables), so
    that a crash fails the test instead of ending the run. Returns the finished process."""
    env = dict(os.environ, **environment)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env, capture_output=True,
                          text=True, timeout=300)


def assert_child_ok(code, **environment):
    """Runs the code in a child interpreter and checks that it ended normally; returns what it printed."""
    child = run_child(code, **environment)
    assert child.returncode == 0, f"child ended with {child.returncode}:\n{child.stdout}\n{child.stderr}"
    return child.stdout
