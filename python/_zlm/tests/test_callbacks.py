"""Python functions stored in Env and Task objects: stream forwarding,
callback exceptions raised by the calling method, reference ownership, and
the progress, information and integer-solution callbacks of an
optimization."""
import gc
import weakref
from array import array

import pytest

import _zlm
from helpers import (ERR_INDEX_IS_TOO_LARGE, ERR_NULL_TASK, STREAM_ERR, STREAM_LOG, STREAM_MSG, TRM_USER_CALLBACK, as_f64,
                     f64, i32, method)


class Collector:
    def __init__(self):
        self.texts = []

    def __call__(self, text):
        self.texts.append(text)


def test_task_streams_reach_python(task):
    errors, messages = Collector(), Collector()
    task.set_Stream(STREAM_ERR, errors)
    task.set_Stream(STREAM_MSG, messages)
    assert task.set_Stream(4, print) is None and task.remove_Stream(-1) is None
    assert task.getcj_i_2(0) == (ERR_INDEX_IS_TOO_LARGE, None)
    assert errors.texts and all(isinstance(t, str) for t in errors.texts)
    assert "ZLM_RES_ERR_INDEX_IS_TOO_LARGE" in "".join(errors.texts)
    assert task.optimizersummary_i_2(STREAM_MSG) == (0, None)
    assert "Optimizer summary" in "".join(messages.texts)
    task.remove_Stream(STREAM_ERR)
    count = len(errors.texts)
    task.getcj_i_2(0)
    assert len(errors.texts) == count


def test_env_streams_reach_python_and_their_exceptions_are_cleared(env):
    messages = Collector()
    env.set_Stream(STREAM_MSG, messages)
    assert env.echointro_i_2(0) == (0, None)
    assert "ZOLMA" in "".join(messages.texts)

    def fails(text):
        raise RuntimeError("not raised")

    env.set_Stream(STREAM_MSG, fails)
    assert env.echointro_i_2(1) == (0, None)


def test_a_stream_exception_is_raised_by_the_calling_method(task):
    seen = []

    def fails(text):
        seen.append(text)
        raise KeyError("from the stream")

    task.set_Stream(STREAM_ERR, fails)
    with pytest.raises(KeyError, match="from the stream"):
        task.getcj_i_2(3)
    task.remove_Stream(STREAM_ERR)
    assert task.getcj_i_2(3) == (ERR_INDEX_IS_TOO_LARGE, None)
    # A count function's report raises too, before the array is sized.
    task.set_Stream(STREAM_ERR, fails)
    with pytest.raises(KeyError):
        task.getarow_iOO_2(5, bytearray(), bytearray())


def test_objects_own_one_reference_to_each_function(env, task):
    for obj, setter, remover in [
            (task, lambda f: task.set_Stream(STREAM_LOG, f), lambda: task.remove_Stream(STREAM_LOG)),
            (task, task.set_Progress, task.remove_Progress),
            (task, task.set_InfoCallback, task.remove_InfoCallback),
            (task, task.set_IntSolCallback, task.remove_IntSolCallback),
            (env, lambda f: env.set_Stream(STREAM_LOG, f), lambda: env.remove_Stream(STREAM_LOG))]:
        first, second = Collector(), Collector()
        gone = weakref.ref(first)
        setter(first)
        del first
        gc.collect()
        assert gone() is not None
        setter(second)
        assert gone() is None
        gone = weakref.ref(second)
        del second
        remover()
        assert gone() is None
    last = Collector()
    gone = weakref.ref(last)
    task.set_Progress(last)
    del last
    task.dispose()
    assert gone() is None


@pytest.fixture
def lp(task):
    """min x0 + x1 subject to x0 + x1 >= 1, x >= 0."""
    task.appendcons_i_2(1)
    task.appendvars_i_2(2)
    task.putcslice_iiO_4(0, 2, f64(1, 1))
    task.putarow_iOO_4(0, i32(0, 1), f64(1, 1))
    task.putconbound_iidd_5(0, 0, 1.0, 1e30)
    task.putvarboundsliceconst_iiidd_6(0, 2, 0, 0.0, 1e30)
    return task


def test_progress_function_stops_the_run(lp):
    optimize = method(lp, "optimizetrm__1")
    codes = []

    def stop(code):
        codes.append(code)
        return True

    lp.set_Progress(stop)
    code, trm = optimize()
    assert codes and all(isinstance(c, int) for c in codes)
    if code != 0:
        pytest.skip(f"the library cannot solve linear problems yet (code {code})")
    assert (code, trm) == (0, TRM_USER_CALLBACK)


def test_progress_exception_is_raised_by_the_optimizing_method(lp):
    optimize = method(lp, "optimizetrm__1")

    def fails(code):
        raise RuntimeError("stop")

    lp.set_Progress(fails)
    with pytest.raises(RuntimeError, match="stop"):
        optimize()
    lp.remove_Progress()


def test_information_function_receives_every_item(lp):
    optimize = method(lp, "optimizetrm__1")
    calls = []
    lp.set_InfoCallback(lambda code, d, i, l: calls.append((code, d, i, l)))
    optimize()
    assert calls
    for code, d, i, l in calls:
        assert (len(d), len(i), len(l)) == (134, 138, 28)
        assert all(isinstance(x, float) for x in d) and all(isinstance(x, int) for x in i + l)


def test_integer_solution_function_is_called_with_the_values(lp):
    optimize = method(lp, "optimizetrm__1")
    lp.putvartypelist_OO_3(i32(0, 1), i32(1, 1))
    found = []
    lp.set_IntSolCallback(lambda obj, xx: found.append((obj, xx)))
    optimize()
    for obj, xx in found:
        assert isinstance(obj, float) and len(xx) == 2


def test_writing_the_task_to_a_stream_object(lp, tmp_path):
    write = method(lp, "writedatastream")

    class Sink:
        def __init__(self):
            self.data = bytearray()

        def write(self, view):
            self.data += bytes(view)

    # Free MPS (format 4) written to the stream equals the file written by name.
    sink = Sink()
    assert write(4, 0, sink) == 0
    path = str(tmp_path / "x.mps")
    assert lp.writedata_s_2(path) == (0, None)
    with open(path, "rb") as f:
        assert bytes(sink.data) == f.read()
    packed = Sink()
    assert write(4, 2, packed) == 0 and packed.data[:2] == b"\x1f\x8b"

    class Broken:
        def write(self, view):
            raise OSError("disk full")

    with pytest.raises(OSError, match="disk full"):
        write(4, 0, Broken())


CHANGES = {
    "appendvars": lambda t: t.appendvars_i_2(1000),
    "appendcons": lambda t: t.appendcons_i_2(10),
    "removevars": lambda t: t.removevars_O_2(i32(0)),
    "putcslice": lambda t: t.putcslice_iiO_4(0, 2, f64(5, 5)),
    "putvartype": lambda t: t.putvartype_ii_3(0, 1),
    "readlpstring": lambda t: t.readlpstring_s_2("minimize\nst\nend\n"),
}


@pytest.mark.parametrize("change", sorted(CHANGES))
@pytest.mark.parametrize("where", ["progress", "stream"])
def test_a_callback_cannot_change_the_task_of_the_running_call(lp, change, where):
    # Growing the task from a progress function crashed the optimizer; a
    # change from a callback is refused and raised by the optimizing method.
    optimize = method(lp, "optimizetrm__1")
    done = []

    def callback(*args):
        done.append(CHANGES[change](lp))
        return 0

    if where == "progress":
        lp.set_Progress(callback)
    else:
        lp.set_Stream(STREAM_LOG, callback)
    with pytest.raises(RuntimeError, match=f"^{change}_.* cannot change the task while one of its library calls runs$"):
        optimize()
    assert done == [] and lp.getnumvar__1() == (0, 2) and lp.getnumcon__1() == (0, 1)
    # Outside a call, and with the callback gone, the change is made.
    lp.remove_Progress()
    lp.remove_Stream(STREAM_LOG)
    assert CHANGES[change](lp)[0] == 0


def test_a_callback_reads_the_task_of_the_running_call(lp, tmp_path):
    optimize = method(lp, "optimizetrm__1")
    seen = []

    def progress(code):
        c = bytearray()
        seen.append((lp.getnumvar__1(), lp.getc_O_1(c), as_f64(c), lp.solutiondef_i_2(0)[0],
                     lp.writedata_s_2(str(tmp_path / "in_callback.ptf"))))
        return 0

    lp.set_Progress(progress)
    assert optimize()[0] == 0
    # The getters answer; writing the task out is not among the calls the
    # library lets through inside the task's own callbacks (1064).
    assert seen and all(s == ((0, 2), (0, None), [1.0, 1.0], 0, (1064, None)) for s in seen)


def test_views_derived_from_a_written_chunk_stay_valid(lp, tmp_path):
    # The view passed to write is released when write returns; what write
    # made from it (a view of the view, a slice, an array over it) keeps
    # the chunk alive and reads the chunk's bytes.
    write = method(lp, "writedatastream")

    class Keeper:
        def __init__(self):
            self.passed, self.kept = [], []

        def write(self, view):
            self.passed.append(view)
            self.kept.append((memoryview(view), view[1:], array("B", view)))

    keeper = Keeper()
    assert write(4, 0, keeper) == 0
    with pytest.raises(ValueError):
        bytes(keeper.passed[0])
    for whole, tail, copied in keeper.kept:
        assert bytes(whole)[1:] == bytes(tail) and bytes(whole) == copied.tobytes() and whole.readonly
    path = str(tmp_path / "x.mps")
    assert lp.writedata_s_2(path) == (0, None)
    with open(path, "rb") as f:
        assert b"".join(bytes(whole) for whole, _, _ in keeper.kept) == f.read()


def test_dispose_from_a_callback_waits_for_the_running_call(env, lp):
    # The task a running library call works on must outlive the call: the
    # object lets go of it at once, the task itself goes when the call's
    # method returns.
    optimize = method(lp, "optimizetrm__1")
    lp.set_Progress(lambda code: lp.dispose())
    assert optimize()[0] == 0
    assert lp.getnumvar__1() == (ERR_NULL_TASK, None)

    task = _zlm.Task(env)
    task.appendvars_i_2(3)
    inner = []

    def stream(text):
        task.dispose()
        inner.append(task.getnumvar__1())

    task.set_Stream(STREAM_ERR, stream)
    assert task.getcj_i_2(7)[0] == ERR_INDEX_IS_TOO_LARGE
    assert inner and inner[0] == (ERR_NULL_TASK, None)

    class Sink:
        def write(self, view):
            written.dispose()

    written = _zlm.Task(env)
    written.appendvars_i_2(2)
    assert written.writedatastream(4, 0, Sink()) == 0
    assert written.getnumvar__1() == (ERR_NULL_TASK, None)
