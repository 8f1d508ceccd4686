"""Slices of expressions and picks by position or linear index."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import RESULT as R, Stacks, labelled, labels

SHAPE = (2, 3, 4)


def slice_passes(st, x, first, last, sparse, counters=(0, 0, 0), programs=True):
    nd = len(first)
    stv = np.zeros(nd, np.int64)
    if nd:
        stv[-1] = 1
    fr._c_closure_419(nd, x["shape"], stv, st.wi32)
    rst = np.zeros(nd, np.int64)
    if nd:
        rst[-1] = 1
    fr._c_closure_422(nd, i32(*[b - a for a, b in zip(first, last)]), rst)
    natoms = x["natoms"] if programs else 0
    count = fr._c_closure_420(x["codeptr"], i32(*first), sparse, i32(*last), natoms, nd, x["nelem"], x["ptrb"],
                              *counters, x["shape"], x["sp"], stv, st.wi32, st.wi64)
    fill = fr._c_closure_423(x["cconst"], x["code"], counters[0], x["codeptr"], x["cof"], i32(*first), sparse,
                             counters[1], counters[2], i32(*last), nd, x["nelem"], x["subj"], x["ptrb"],
                             R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, natoms,
                             R["subj"], R["ptrb"], R["sp"], rst, x["shape"], x["sp"], stv, st.wf64, st.wi32, st.wi64)
    return count, fill, stv, rst


@pytest.mark.parametrize("sparse", [False, True])
@pytest.mark.parametrize("first,last", [((0, 1, 1), (2, 3, 3)), ((1, 0, 0), (2, 3, 4)), ((0, 2, 1), (2, 2, 4))])
def test_slices_against_array_slicing(sparse, first, last):
    stored = [1, 4, 5, 6, 12, 13, 17, 18, 22, 23] if sparse else None
    st = Stacks()
    x = labelled(st, SHAPE, stored, programs=True)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count, fill, stv, rst = slice_passes(st, x, first, last, sparse)
    assert stv.tolist() == [12, 4, 1]
    assert count == fill
    box = tuple(slice(a, b) for a, b in zip(first, last))
    want = labels(x, SHAPE, stored)[box].ravel()
    got = st.result(fill[1], sparse=sparse)
    if sparse:
        got, sp = got
        assert sp == np.flatnonzero(want >= 0).tolist()
    assert [e[0][0] for e in got] == want[want >= 0].tolist()
    assert all(e[0][2] == [(1, float(e[0][0] % 100))] for e in got)


def test_slice_counters_continue_and_empty_slices():
    st = Stacks()
    x = labelled(st, SHAPE, programs=True)
    count, fill, _, _ = slice_passes(st, x, (0, 1, 1), (2, 3, 3), False, counters=(5, 6, 7))
    assert count == fill == (5 + 8, 6 + 8, 7 + 8)          # dense count continues from E too
    count, fill, _, _ = slice_passes(st, x, (0, 1, 1), (2, 1, 3), False, counters=(5, 6, 7))
    assert count == fill == (5, 6, 7)
    st = Stacks()
    x = labelled(st, (), [0], programs=False)             # nd = 0: everything selected, sp 0
    count, fill, _, _ = slice_passes(st, x, (), (), True, programs=False)
    assert count == fill == (0, 1, 1) and st.ri64[R["sp"]] == 0


def test_slice_of_an_element_without_terms():
    st = Stacks()
    x = st.operand([[(1, 1.0)], [], [(2, 2.0)]], sp=[1, 2, 3], shape=[4])
    count, fill, _, _ = slice_passes(st, x, (2,), (4,), True, programs=False)
    assert count == fill == (0, 2, 1)
    assert st.ri64[R["sp"]:R["sp"] + 2].tolist() == [0, 1]
    assert st.ri32[R["ptrb"] + 1:R["ptrb"] + 3].tolist() == [0, 1]


def test_zero_extent_is_refused():
    st = Stacks()
    x = labelled(st, (2, 0))
    with pytest.raises(ValueError, match="Division by zero in argument 'wi32'"):
        fr._c_closure_420(0, i32(0, 0), False, i32(1, 1), 0, 2, 1, x["ptrb"], 0, 0, 0, x["shape"], 0,
                          i64(1, 1), st.wi32, st.wi64)


OPERAND = [[(10, 1.0, [(1, 0.0)]), (11, 2.0, [])], [], [(12, 3.0, [(2, 1.0), (1, 2.0), (3,)])]]


def test_pick_by_position():
    st = Stacks()
    x = st.operand(OPERAND, programs=True)
    idxs = i64(2, 0, 2, 1)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count = fr._c_closure_415(x["codeptr"], idxs, 1, x["ptrb"], 0, 0, st.wi32)
    fill = fr._c_closure_416(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], idxs, 0, x["subj"], x["ptrb"],
                             R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, 1,
                             R["subj"], R["ptrb"], st.wf64, st.wi32, st.wi64)
    assert count == fill == (3 + 1 + 3, 4)
    got = st.result(4)
    assert [[t[0] for t in e] for e in got] == [[12], [10, 11], [12], []]
    assert got[1][1][2] == []                              # an empty program keeps its codeptr entry
    assert fr._c_closure_415(0, None, 1, x["ptrb"], 3, 4, st.wi32) == (3, 4)


def test_pick_by_linear_index():
    st = Stacks()
    x = st.operand(OPERAND, sp=[2, 5, 9], programs=True)
    idxs = i64(9, 4, 2, 10, 1)
    count = fr._c_closure_417(x["codeptr"], idxs, 1, 3, x["ptrb"], 1, 2, x["sp"], 300, st.wi32, st.wi64, st.xi32)
    assert st.xi32[300:305].tolist() == [2, -1, 0, -1, -1]
    st.ri32[R["ptrb"] + 1] = 2                             # the caller's entry before the first element
    fill = fr._c_closure_418(x["cconst"], x["code"], 1, x["codeptr"], x["cof"], idxs, 2, x["subj"], x["ptrb"],
                             R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, 1,
                             R["subj"], R["ptrb"] + 1, 300, st.wf64, st.wi32, st.wi64, st.xi32)
    assert count == fill == (1 + 3 + 1, 2 + 3)
    assert st.ri32[R["ptrb"] + 1:R["ptrb"] + 7].tolist() == [2, 3, 3, 5, 5, 5]
    st.xi32[:] = 9
    fr._c_closure_417(x["codeptr"], i64(2, 5), 1, 0, x["ptrb"], 0, 0, x["sp"], 0, st.wi32, st.wi64, st.xi32)
    assert st.xi32[0:2].tolist() == [-1, -1]               # no stored elements
