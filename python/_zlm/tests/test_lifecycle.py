"""Life cycle of Env and Task objects: creation, copies, disposal, the
global environment and environments that outlive their objects."""
import os
import subprocess
import sys
import textwrap

import pytest

import _zlm
from helpers import ERR_NULL_TASK, f64, i32


def test_task_creation_needs_an_env_or_none():
    class MyEnv(_zlm.Env):
        pass

    for args in [(), (MyEnv(),), (5,)]:
        with pytest.raises(TypeError, match="^Expected a zolma.Env value or None$"):
            _zlm.Task(*args)
    assert _zlm.Task(None).getnumvar__1() == (0, 0)
    assert _zlm.Task(_zlm.Env(globalenv=True), numcon=5, numvar=7).getnumcon__1() == (0, 0)


def test_env_creation_arguments():
    with pytest.raises(TypeError):
        _zlm.Env(dbgfile=1)
    with pytest.raises(TypeError):
        _zlm.Env(other=1)
    env = _zlm.Env(dbgfile="/nonexistent/dir/log", globalenv=True)
    assert env.dispose() is None and env.dispose() is None


def test_copy_keeps_data_and_is_independent(task):
    task.appendvars_i_2(2)
    task.putcj_id_3(1, 4.5)
    copy = _zlm.Task(other=task, numcon=9, numvar=9)
    assert copy.getnumvar__1() == (0, 2) and copy.getcj_i_2(1) == (0, 4.5)
    copy.putcj_id_3(1, 1.0)
    assert task.getcj_i_2(1) == (0, 4.5)
    with pytest.raises(TypeError):
        _zlm.Task(other=5)


def test_disposed_task_answers_the_null_task_code(task):
    task.appendvars_i_2(1)
    assert task.dispose() is None and task.dispose() is None
    assert task.getnumvar__1() == (ERR_NULL_TASK, None)
    assert task.putarow_iOO_4(0, i32(0), f64(1.0)) == (ERR_NULL_TASK, None)
    assert task.getarow_iOO_2(0, bytearray(), bytearray()) == (ERR_NULL_TASK, None)


def test_env_disposed_while_its_task_lives():
    env = _zlm.Env()
    task = _zlm.Task(env)
    heard = []
    env.set_Stream(1, heard.append)
    assert env.dispose() is None
    # The environment lives on for the task; the disposed object's methods
    # use the global environment and its stream functions are released.
    assert task.appendvars_i_2(2) == (0, None) and task.getnumvar__1() == (0, 2)
    assert env.echointro_i_2(0) == (0, None) and heard == []
    assert env.dispose() is None
    assert env.set_Stream(4, print) is None


def test_collected_env_goes_with_its_last_task():
    env = _zlm.Env()
    task = _zlm.Task(env)
    assert env.enablegarcolenv() == 0
    env.dispose()
    assert task.appendcons_i_2(1) == (0, None)
    task.dispose()
    assert env.enablegarcolenv() == 0


def resident_mib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs /proc to read the resident size")
@pytest.mark.parametrize("let_go", ["dispose", "del"])
def test_env_released_before_its_task_goes_with_the_task(let_go):
    # The object forgets its environment at once; the library must then
    # delete it with its last task, or every such cycle keeps a whole
    # environment (about 650 KiB) for the life of the process.
    def cycle():
        env = _zlm.Env()
        task = _zlm.Task(env)
        task.appendvars_i_2(2)
        if let_go == "dispose":
            env.dispose()
        else:
            del env
        assert task.getnumvar__1() == (0, 2)
        task.dispose()

    for _ in range(20):
        cycle()
    before = resident_mib()
    for _ in range(200):
        cycle()
    assert resident_mib() - before < 30


def run_alone(code):
    """Runs code in a fresh interpreter, which a deadlock cannot stop."""
    done = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_env_disposed_from_its_own_stream_function():
    # The library writes the text while it holds the stream; the environment
    # is let go when the method that wrote returns.
    out = run_alone("""
        import _zlm
        env = _zlm.Env()
        heard = []
        def stream(text):
            heard.append(text)
            env.dispose()
        env.set_Stream(1, stream)
        print(env.echointro_i_2(1), len(heard), env.echointro_i_2(1), len(heard), env.dispose())
        """)
    assert out.split() == ["(0,", "None)", "1", "(0,", "None)", "1", "None"]


def test_env_stream_function_cannot_relink_the_streams(tmp_path):
    # Linking while the library writes to a stream of the environment
    # deadlocked; it is refused, and the refusal, like every exception of an
    # Env stream function, is cleared.
    log = tmp_path / "log.txt"
    out = run_alone(f"""
        import _zlm
        env = _zlm.Env()
        errors = []
        def stream(text):
            try:
                env.linkfiletoenvstream_isi_4(0, {str(log)!r}, 0)
            except RuntimeError as e:
                errors.append(str(e))
        env.set_Stream(1, stream)
        print(env.echointro_i_2(1), errors[0])
        print(env.linkfiletoenvstream_isi_4(0, {str(log)!r}, 0))
        """)
    assert out.splitlines() == [
        "(0, None) linkfiletoenvstream_isi_4 cannot change the environment while one of its library calls runs",
        "(0, None)"]


def test_objects_refuse_a_second_initialization(env, task):
    with pytest.raises(RuntimeError):
        env.__init__()
    with pytest.raises(RuntimeError):
        task.__init__(None)


def test_last_error(task):
    assert task.getlasterror() == (0, "")
    task.appendvars_i_2(3)
    assert task.getcj_i_2(5) == (1204, None)
    assert task.getnumvar__1() == (0, 3)
    assert task.getlasterror() == (1204, "The index value 5 occurring in argument 'j' is too large.\n")
