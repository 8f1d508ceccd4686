"""Fixtures of the _zlm tests: an environment and a task in it."""
import pytest

import _zlm


@pytest.fixture
def env():
    e = _zlm.Env()
    yield e
    e.dispose()


@pytest.fixture
def task(env):
    t = _zlm.Task(env)
    yield t
    t.dispose()
