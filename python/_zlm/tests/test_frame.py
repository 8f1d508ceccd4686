"""The frame every generated method follows: argument faults and their
messages, the result pair, None for absent arrays, bytearray sizing and
text outputs."""
import re
import threading
import time
from array import array

import pytest

import _zlm
from helpers import ERR_INDEX_IS_TOO_LARGE, as_f64, as_i32, f64, i32, i64


@pytest.fixture
def lp(task):
    """2 constraints, 3 variables, A = [[1.5, 0, 2.5], [0, 3, 0]]."""
    task.appendcons_i_2(2)
    task.appendvars_i_2(3)
    task.putarow_iOO_4(0, i32(0, 2), f64(1.5, 2.5))
    task.putarow_iOO_4(1, i32(1), f64(3.0))
    return task


NAMES = (i64(0), memoryview(b"x\0"))

FAULTS = [
    # (method, arguments, exception, message)
    ("getc_O_2", [[0.0] * 3], TypeError, "Expected a memoryview object for argument c"),
    # An array of the wrong element type is named as such.
    ("getc_O_2", [i32(0, 0, 0)], TypeError,
     "Expected an array of 64-bit floats for argument c, got elements of format 'i' (4 bytes)"),
    ("getc_O_2", [memoryview(array("f", [0, 0, 0]))], TypeError,
     "Expected an array of 64-bit floats for argument c, got elements of format 'f' (4 bytes)"),
    ("putclist_OO_3", [i64(0, 1), f64(1, 2)], TypeError,
     "Expected an array of 32-bit integers for argument subj, got elements of format 'q' (8 bytes)"),
    ("putarowslice64_iiOOOO_7", [0, 1, i32(0), i64(1), i32(0), f64(1)], TypeError,
     "Expected an array of 64-bit integers for argument ptrb, got elements of format 'i' (4 bytes)"),
    ("getc_O_2", [f64(0, 0, 0, 0, 0, 0)[::2]], TypeError,
     "Expected a continuous memoryview object for argument c"),
    ("putclist_OO_3", [i32(0, 0, 0, 0)[::2], None], TypeError,
     "Expected a continuous memoryview object for argument subj"),
    ("putclist_OO_3", [memoryview(array("h", [0, 0, 0, 0]))[::2], None], TypeError,
     "Expected an array of 32-bit integers for argument subj, got elements of format 'h' (2 bytes)"),
    ("getc_O_2", [f64(0, 0)], TypeError, "Array is too short in argument c"),
    ("getc_O_2", [memoryview(bytes(24)).cast("d")], TypeError,
     "Expected a writable memoryview object for argument c"),
    ("getc_O_1", [b""], TypeError, "Bytearray object for argument c"),
    ("getc_O_1", [None], TypeError, "Bytearray object for argument c"),
    ("putclist_OO_3", [i32(0, 1), f64(1, 2, 3)], TypeError, "Mismatching lengths of arguments subj,val"),
    ("putclist_OO_3", [i32(0, 1), None], TypeError, "Array is too short in argument val"),
    ("putacol_iOO_4", [0, i32(0, 1), f64(1.0)], TypeError, "Mismatching lengths of arguments subj,valj"),
    ("getarow_iOO_4", [0, i32(0), None], TypeError, "Array is too short in argument subi"),
    ("getarow_iOO_2", [0, bytearray(), b""], TypeError, "Bytearray object for argument vali"),
    ("getvarboundslice_iiOOO_6", [0, 2, i32(0), None, None], TypeError, "Argument bk is too short"),
    ("getconboundslice_iiOOO_6", [0, 0, None, None, None], TypeError,
     "Expected a memoryview object for argument bk"),
    ("getconboundslice_iiOOO_6", [0, 1, i64(0), None, None], TypeError,
     "Expected an array of 32-bit integers for argument bk, got elements of format 'q' (8 bytes)"),
    ("getconboundslice_iiOOO_6", [0, 1, i32(0, 0)[::2], None, None], TypeError,
     "Expected a continuous memoryview object for argument bk"),
    ("putconboundslice_iiOOO_6", [0, 2, i32(3, 3), f64(0), f64(0, 0)], TypeError,
     "Array is too short in argument blc"),
    ("putvarboundlist_OOOO_5", [i32(0, 1, 2), i32(3, 3, 3), f64(0, 0, 0), f64(0, 0)], TypeError,
     "Mismatching lengths of arguments sub,bkx,blx,bux"),
    ("getvartypelist_OO_3", [None, None], TypeError, "Expected a memoryview object for argument vartype"),
    ("getvartypelist_OO_3", [i32(0, 1), i32(0)], TypeError, "Argument vartype is too short"),
    ("inputdata64_iiOdOOOOOOOOOO_15",
     [0, 0, None, 0.0, None, None, None, None, None, f64(1, 2, 3, 4), f64(1, 2, 3), None, None, None],
     TypeError, "Mismatching lengths of arguments buc,blc,bkc"),
    ("inputdata64_iiOdOOOOOOOOOO_15",
     [0, 0, f64(1, 2, 3, 4, 5), 0.0, None, None, None, None, None, None, None, None, None,
      f64(1, 2, 3, 4)], TypeError, "Mismatching lengths of arguments c,bux,blx,bkx,aptrb,aptre"),
    ("putarowslice64_iiOOOO_7", [0, 2, i64(0, 1), i64(1), None, None], TypeError,
     "Array is too short in argument ptre"),
    # The library reads asub and aval up to the largest end of the ranges.
    ("putarowslice64_iiOOOO_7", [0, 1, i64(0), i64(3), i32(0, 1), f64(1, 2)], TypeError,
     "Array is too short in argument asub"),
    ("putacollist64_OOOOO_6", [i32(0), i64(-1), i64(1), i32(0), f64(1)], ValueError,
     "Invalid position in argument ptrb"),
    ("putqcon_OOOO_5", [i32(0), i32(0, 1), i32(0, 1), f64(1, 1)], TypeError,
     "Array is too short in argument qcsubk"),
    ("appendsparsesymmatlist_OOOOOO_7", [i32(2, 2), i64(2, 3), i32(0, 0, 0, 0), None, None, None],
     TypeError, "Array is too short in argument subi"),
    ("appendsparsesymmatlist_OOOOOO_7", [i32(2, 2), i64(2, 3, 1), None, None, None, None], TypeError,
     "Mismatching lengths of arguments dims,nz"),
    # A negative count is none, as the library takes it: the second one
    # alone needs more entries than given; a sum beyond int64 is refused.
    ("appendsparsesymmatlist_OOOOOO_7", [i32(2, 2), i64(-2 ** 62, 2 ** 62 + 2), i32(0, 0), i32(0, 0),
                                         f64(1, 1), None], TypeError, "Array is too short in argument subi"),
    ("appendsparsesymmatlist_OOOOOO_7", [i32(2, 2), i64(2 ** 63 - 1, 3), i32(0, 0), i32(0, 0), f64(1, 1),
                                         None], ValueError, "Invalid size for argument nz"),
    ("putbararowlist_OOOOOOO_8", [i32(0), i64(0), i64(2), i32(0, 0), i64(1, 2), i64(0, 0), f64(1, 1)],
     TypeError, "Array is too short in argument matidx"),
    ("appendprimalpowerconedomainseq_OOOO_5", [i64(3, 4), i64(2, 2), f64(.2, .8, .5), None], TypeError,
     "Array is too short in argument alpha"),
    ("appendacc_LOO_4", [0, i64(0, 1, 2), f64(0, 0)], TypeError, "Array is too short in argument b"),
    ("putacclist_OOOO_5", [i64(0, 1), i64(0, 1, 2), None, None], TypeError,
     "Mismatching lengths of arguments domidxs,accidxs"),
    ("getcslice_iiO_3", [2, 1, bytearray()], ValueError, "Negative size for argument c"),
    ("getvarname_iO_2", [0, b""], TypeError, "Bytearray object for argument name"),
    ("generatevarnames_OsOOOOO_7", [i32(0, 1), "x%0", i32(3), i64(0), None, None, None], TypeError,
     "Array is too short in argument sp"),
    ("generatevarnames_OsOOOOO_7", [i32(0), "x%0", i32(3), None, i32(0), [0], b"x\0"], TypeError,
     "Expected a memoryview object for argument names"),
    ("generatevarnames_OsOOOOO_7", [i32(0), "x%0", i32(3), None, i32(0), i32(0, 0), NAMES[1]],
     TypeError, "Expected a continuous memoryview object for argument names"),
    ("generatevarnames_OsOOOOO_7", [i32(0), "x%0", i32(3), None, i32(0), i64(5), NAMES[1]], ValueError,
     "Invalid name offset in argument names"),
    ("generatevarnames_OsOOOOO_7", [i32(0), "x%0", i32(3), None, i32(0), i64(0), memoryview(b"ab")],
     ValueError, "Invalid name offset in argument names"),
]


@pytest.mark.parametrize("name,args,error,message", FAULTS, ids=[f[0] + f"-{i}" for i, f in enumerate(FAULTS)])
def test_argument_faults_raise_before_the_call(lp, name, args, error, message):
    before = lp.getc_O_2(f64(7, 7, 7)), lp.getnumcon__1(), lp.getnumanz64__1()
    with pytest.raises(error) as info:
        getattr(lp, name)(*args)
    assert str(info.value) == message
    assert (lp.getc_O_2(f64(7, 7, 7)), lp.getnumcon__1(), lp.getnumanz64__1()) == before


@pytest.mark.parametrize("call", [
    lambda t: t.getcj_i_2("x"), lambda t: t.getcj_i_2(1, 2), lambda t: t.getnumvar__1(1),
    lambda t: t.putvarname_is_3(0, "a\0b"), lambda t: t.getcj_i_2(2 ** 40)])
def test_parser_faults(lp, call):
    with pytest.raises((TypeError, ValueError, OverflowError)):
        call(lp)


def test_response_codes_come_back_in_the_pair(lp):
    assert lp.getcj_i_2(3) == (ERR_INDEX_IS_TOO_LARGE, None)
    code, member = lp.getconbound_i_2(-1)
    assert code >= 1000 and member is None
    assert lp.appendcons_i_2(-1) == (1578, None) and lp.getnumcon__1() == (0, 2)
    assert lp.putobjsense_i_2(2) == (1445, None)
    # A failing count function ends the method before its arrays are sized.
    sub, val = bytearray(b"old"), bytearray()
    assert lp.getarow_iOO_2(5, sub, val) == (ERR_INDEX_IS_TOO_LARGE, None) and sub == b"old"
    assert lp.getvarname_iO_2(9, bytearray()) == (ERR_INDEX_IS_TOO_LARGE, None)


def test_caller_arrays_longer_than_needed(lp):
    sub, val = i32(-1, -1, -1), f64(-1, -1, -1)
    assert lp.getarow_iOO_4(0, sub, val) == (0, 2)
    assert sub.tolist() == [0, 2, -1] and val.tolist() == [1.5, 2.5, -1]
    assert lp.getarow_iOO_4(0, None, None) == (0, 2)
    # A memory view of 64-bit integers passes for doubles (same stride).
    c = i64(0, 0, 0)
    assert lp.getc_O_2(c) == (0, None)


def test_bytearray_form_resizes(lp):
    sub, val = bytearray(b"0123456789"), bytearray()
    assert lp.getacol_iOO_2(2, sub, val) == (0, 1)
    assert as_i32(sub) == [0] and as_f64(val) == [2.5]

    class Sub(bytearray):
        pass

    tol = Sub()
    assert lp.getatruncatetol_O_1(tol) == (0, None) and len(tol) == 8
    assert lp.getcslice_iiO_3(1, 1, val) == (0, None) and val == b""


def test_a_wrong_slice_end_leaves_the_bytearray_and_costs_no_memory(lp):
    # A bytearray as large as 2**31 - 1 doubles (16 GiB) is sized from the
    # caller's last index only after the library accepted it: its pages are
    # never touched. (A small one is resized before the call.)
    b = bytearray(b"keep")
    try:
        code, member = lp.getcslice_iiO_3(0, 2 ** 31 - 1, b)
        assert code != 0 and member is None
    except MemoryError:
        pass
    assert b == b"keep"
    assert lp.getcslice_iiO_3(0, 5, b)[0] != 0 and len(b) == 40


def test_bytearray_with_a_live_export_is_not_resized(lp):
    c = bytearray(8)
    view = memoryview(c)
    with pytest.raises(BufferError):
        lp.getc_O_1(c)
    view.release()
    assert lp.getc_O_1(c) == (0, None) and len(c) == 24


def test_text_outputs(lp):
    name = bytearray(b"junk")
    assert lp.getvarnamelen_i_2(0) == (0, 0)
    assert lp.getvarname_iO_2(0, name) == (0, None) and name == b"\0"
    lp.putvarname_is_3(1, "x" * 1000)
    assert lp.getvarname_iO_2(1, name) == (0, None) and name == b"x" * 1000 + b"\0"
    sym, desc = bytearray(), bytearray()
    assert _zlm.Env.getcodedesc_iOO_1(0, sym, desc) == (0, None)
    assert len(sym) == len(desc) == 1024
    assert sym.split(b"\0")[0] == b"ZLM_RES_OK" and desc.split(b"\0")[0] == b"No error occurred."


def test_generated_names_with_axis_names(lp):
    offsets, text = i64(0, 2, 5), memoryview(b"a\0bc\0d\0")
    assert lp.generatevarnames_OsOOOOO_7(i32(0, 1, 2), "v_%0_%1", i32(1, 3), None, i32(1), offsets,
                                          text) == (0, None)
    names = []
    for j in range(3):
        b = bytearray()
        lp.getvarname_iO_2(j, b)
        names.append(bytes(b))
    assert names == [b"v_0_a\0", b"v_0_bc\0", b"v_0_d\0"]
    # Either half of the list given as None passes no axis names.
    assert lp.generateconnames_OsOOOOO_7(i32(0, 1), "c%0", i32(2), i64(1, 0), None, offsets,
                                         None) == (0, None)
    b = bytearray()
    lp.getconname_iO_2(0, b)
    assert b == b"c1\0"


def test_waiting_for_an_object_does_not_hold_the_interpreter(lp):
    """A method waiting for the task's mutex lets the thread that holds it
    run its callbacks (which need the interpreter lock)."""
    inside = threading.Event()
    answers = {}

    def slow(text):
        inside.set()
        time.sleep(0.2)

    lp.set_Stream(2, slow)
    first = threading.Thread(target=lambda: answers.setdefault("first", lp.getcj_i_2(9)))
    second = threading.Thread(target=lambda: (inside.wait(), answers.setdefault("second", lp.getnumvar__1())))
    first.start()
    second.start()
    first.join(10)
    second.join(10)
    assert not first.is_alive() and not second.is_alive(), "deadlock"
    assert answers == {"first": (ERR_INDEX_IS_TOO_LARGE, None), "second": (0, 3)}


def populated_task():
    """A task with some of every kind of item, for the sweep below."""
    t = _zlm.Task(None)
    t.appendcons_i_2(2)
    t.appendvars_i_2(4)
    t.putarow_iOO_4(0, i32(0, 1), f64(1, 2))
    t.putqobj_OOO_4(i32(0), i32(0), f64(1))
    t.putqconk_iOOO_5(1, i32(1), i32(0), f64(1))
    t.appendconeseq_idii_5(0, 0.0, 3, 0)
    t.appendafes_L_2(3)
    t.putafefentrylist_OOO_4(i64(0, 1, 2), i32(0, 1, 2), f64(1, 1, 1))
    t.appendquadraticconedomain_L_2(3)
    t.appendprimalpowerconedomain_LO_3(3, f64(.5, .5))
    t.appendacc_LOO_4(0, i64(0, 1, 2), None)
    t.appenddjcs_L_2(1)
    t.putdjc_LOOOO_6(0, i64(0), i64(0, 1, 2), None, i64(1))
    t.appendbarvars_O_2(i32(2))
    t.appendsparsesymmat_iOOO_5(2, i32(0), i32(0), f64(1))
    t.putbaraij_iiOO_5(0, 0, i64(0), f64(1))
    t.putbarcj_iOO_4(0, i64(0), f64(1))
    t.putafebarfentry_LiOO_5(0, 0, i64(0), f64(1))
    return t


SKIPPED_IN_SWEEP = ("read", "write", "linkfile", "optimize", "async", "checkmem", "dispose")


def call_with_absent_arrays(method, letters, index):
    """Calls with None for every array, then with empty bytearrays where the
    method asks for them; returns the pair or the argument fault."""
    args = [{"i": index, "L": index, "d": 0.0, "s": "x", "O": None}[c] for c in letters]
    tried = set()
    while True:
        try:
            return method(*args)
        except (TypeError, ValueError) as fault:
            message = str(fault)
            if not message.startswith("Bytearray object for argument") or message in tried:
                return fault
            tried.add(message)
            for k, c in enumerate(letters):
                if c == "O" and args[k] is None:
                    args[k] = bytearray()
                    try:
                        method(*args)
                    except (TypeError, ValueError) as again:
                        if str(again) == message:
                            args[k] = None
                            continue
                    break


@pytest.mark.parametrize("index", [0, 1, -1])
def test_absent_arrays_never_reach_the_library_unchecked(index):
    """Every generated method called with None (or empty bytearrays) for its
    arrays and small scalars either answers a pair or raises an argument
    fault; none crashes."""
    task = populated_task()
    answered = 0
    for name in sorted(n for n in dir(task) if re.fullmatch(r"[a-z0-9]+_[iLdsO]*_\d+", n)):
        if not name.startswith(SKIPPED_IN_SWEEP):
            outcome = call_with_absent_arrays(getattr(task, name), name.split("_")[-2], index)
            answered += isinstance(outcome, tuple)
    assert answered > 200
