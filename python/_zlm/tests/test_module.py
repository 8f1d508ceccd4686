"""The module, its two types and their method tables."""
import ctypes
import os
import re

import _zlm

HERE = os.path.dirname(__file__)
HAND_WRITTEN_ENV = ["set_Stream", "remove_Stream", "enablegarcolenv", "dispose"]
HAND_WRITTEN_TASK = ["set_Stream", "set_Progress", "set_InfoCallback", "set_IntSolCallback",
                     "remove_Stream", "remove_Progress", "remove_InfoCallback",
                     "remove_IntSolCallback", "writedatastream", "getlasterror", "dispose"]


def methods_of(cls):
    return [n for n in cls.__dict__ if not n.startswith("__")]


def test_module_and_types():
    assert _zlm.__doc__ == "Low level ZOLMA optimizer API"
    assert repr(_zlm.Env) == "<class '_zlm.Env'>" and repr(_zlm.Task) == "<class '_zlm.Task'>"
    assert _zlm.Env.__doc__ == "Env objects" and _zlm.Task.__doc__ == "Task objects"
    assert _zlm.Env.dispose.__doc__ == "dispose()"
    assert _zlm.Task.getlasterror.__doc__ == "getlasterror(lastmsg)"
    assert _zlm.Task.set_Stream.__doc__ == "set_Stream(whichstream,func)"

    class MyEnv(_zlm.Env):
        pass

    class MyTask(_zlm.Task):
        pass

    assert MyEnv(globalenv=True).enablegarcolenv() == 0
    assert MyTask(None).getnumvar__1() == (0, 0)


def test_method_order():
    env = methods_of(_zlm.Env)
    assert env[:3] == HAND_WRITTEN_ENV[:3] and env[-1] == "dispose"
    assert env[3:-1] == sorted(env[3:-1])
    task = methods_of(_zlm.Task)
    hand = [n for n in HAND_WRITTEN_TASK if n in task]
    assert task[-len(hand):] == hand
    assert task[:-len(hand)] == sorted(task[:-len(hand)])


def test_generated_names_follow_the_interface():
    """Every generated method is one of the interface's names, and every
    name whose C function the library exports is there."""
    with open(os.path.join(HERE, "method_names.txt")) as f:
        expected = set(f.read().split())
    registered = set(methods_of(_zlm.Env) + methods_of(_zlm.Task))
    registered -= set(HAND_WRITTEN_ENV + HAND_WRITTEN_TASK)
    assert registered <= expected, sorted(registered - expected)
    library = ctypes.CDLL(os.environ["ZLM_LIBRARY"])
    offered = {n for n in expected
               if hasattr(library, "ZLM_" + re.sub(r"_[iLdsO]*_\d+$", "", n))}
    assert offered <= registered, sorted(offered - registered)
