"""Term orders by variable and by key, merging of terms with equal
variables, and the sortedness and nonzero checks."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import PARAMS, RESULT as R, Stacks, value, well_formed


def stable_order(keys, starts):
    """Per element, its term numbers sorted stably by key."""
    out = []
    for b, f in zip(starts[:-1], starts[1:]):
        out += sorted(range(b, f), key=lambda t: keys[t])
    return out


@pytest.mark.parametrize("kernel,args,expected", [
    (400, (True, 2, 0, 0, i32(0, 2, 3), i64(3, 3, 1)), False),
    (400, (True, 2, 0, 0, i32(0, 1, 2), i64(3, 3)), True),
    (400, (False, 1, 0, 0, i32(0, 2), i64(1, 2)), False),
    (400, (True, 2, 0, 0, i32(0, 2, 4), i64(-5, 1, 7, 8)), True),
])
def test_sortedness(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) is expected


def test_order_by_variable():
    wi32 = np.full(20, -1, np.int32)
    wi32[0:2] = [0, 4]
    fr._c_closure_399(1, 0, 4, 2, 8, 0, wi32, i64(5, 2, 5, 2))
    assert wi32[2:6].tolist() == [1, 3, 0, 2]

    rng = np.random.default_rng(3)
    sizes = [0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17]
    starts = np.cumsum([0] + sizes)
    keys = rng.integers(-3, 6, starts[-1])
    n = starts[-1]
    wi32 = np.full(3 * n + 20, -1, np.int32)
    wi32[0:len(starts)] = starts
    order, work = 20, 20 + n
    fr._c_closure_399(len(sizes), 0, n, order, work, 0, wi32, keys.astype(np.int64))
    assert wi32[order:order + n].tolist() == stable_order(keys, starts)
    assert wi32[work] == -1                                     # the one-term element: no scratch
    assert (wi32[work + n:] == -1).all()


@pytest.mark.parametrize("keys,sizes", [
    ([7, 3, 7, 1], [4]),                                          # merge sort
    ([5, 4, 5, 4, 6], [5]),                                       # counting sort
    ([10**12, 0, 5], [3]),
    ([2, 2, 9, 1, 4], [2, 0, 2, 1]),
    (np.random.default_rng(5).integers(0, 40, 60).tolist(), [1, 2, 3, 13, 20, 21]),
    (np.random.default_rng(6).integers(0, 3, 30).tolist(), [7, 11, 12]),
])
def test_order_by_key(keys, sizes):
    starts = np.cumsum([0] + sizes)
    n = starts[-1]
    xi32 = np.full(2 * n + 50, -1, np.int32)
    fr._c_closure_398(len(sizes), 0, 0, 0, i32(*starts), i64(*keys), n, xi32)
    assert xi32[:n].tolist() == stable_order(keys, starts)


def test_order_by_key_writes_only_term_places():
    out = np.full(12, -1, np.int32)
    fr._c_closure_398(2, 0, 0, 0, i32(0, 1, 3), i64(4, 9, 2), 6, out[::2])
    assert out[:6].tolist() == [0, -1, 2, -1, 1, -1]


ELEMENTS = [
    [(5, 1.5), (2, 0.0), (5, -1.5), (5, 0.0)],          # group 5 sums to 0.0; group 2 is all zero
    [],
    [(3, 0.0), (3, -0.0)],                               # all zero: no term
    [(4, math.nan), (1, 2.0), (4, 0.0)],                 # NaN is not zero
]


def merge(st, x, order, programs, counters=(0, 0)):
    natoms = x["natoms"] if programs else 0
    count = fr._c_closure_403(x["cof"], natoms, x["nelem"], x["subj"], order, x["ptrb"], *counters,
                              st.wf64, st.wi32, st.wi64, st.xi32)
    fill = fr._c_closure_406(x["cconst"], x["code"], counters[0], x["codeptr"], x["cof"], natoms, x["nelem"],
                             x["subj"], counters[1], order, x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                             st.rf64, st.ri32, st.ri64, 1 if programs else 0, R["subj"], R["ptrb"],
                             st.wf64, st.wi32, st.wi64, st.xi32)
    return count, fill


def ordered(st, x):
    """The term order of a placed operand, into xi32 at 300."""
    keys = st.wi64[x["subj"]:x["subj"] + x["nterms"]]
    starts = st.wi32[x["ptrb"]:x["ptrb"] + x["nelem"] + 1]
    st.xi32[300:300 + x["nterms"]] = stable_order(keys, starts)
    return 300


def test_merge_without_programs():
    st = Stacks()
    x = st.operand(ELEMENTS)
    count, fill = merge(st, x, ordered(st, x), False)
    assert count == fill == (0, 3)
    got = st.result(4, programs=False)
    assert got[0] == [(5, 0.0, None)] and got[1] == [] and got[2] == []
    assert got[3][0] == (1, 2.0, None) and got[3][1][0] == 4 and math.isnan(got[3][1][1])
    assert st.ri32[R["codeptr"]] == -7


def test_merge_with_programs():
    st = Stacks()
    elements = [[(7, 1.0, [(2, 1.0)]), (7, 2.0, [(1, 3.0)]), (6, 0.0, [(1, 0.0)])],
                [(9, 0.5, [(1, 1.0)]), (9, 0.25, []), (9, 0.0, [(2, 2.0), (1, 2.0), (5,)])],
                [(8, 1.0, []), (8, 1.0, [])]]
    x = st.operand(elements, programs=True)
    st.ri32[R["codeptr"] + 3] = 2                               # the caller's entry at the start
    count, fill = merge(st, x, ordered(st, x), True, counters=(2, 3))
    assert fill[1] == count[1] == 3 + 4
    assert fill[0] == count[0] + x["natoms"]                    # the copied atoms are the caller's to add
    ptrb = st.ri32[R["ptrb"]:R["ptrb"] + 4].tolist()
    assert ptrb == [0, 3 + 2, 3 + 3, 3 + 4]
    # Read the terms written after the running counters.
    terms = []
    for t in range(3, 3 + 4):
        a0, a1 = st.ri32[R["codeptr"] + t], st.ri32[R["codeptr"] + t + 1]
        program = [(int(st.ri32[R["code"] + a]), float(st.rf64[R["cconst"] + a])) for a in range(a0, a1)]
        terms.append((int(st.ri64[R["subj"] + t]), float(st.rf64[R["cof"] + t]), program))
    assert terms[0] == (6, 0.0, [(1, 0.0)])                     # one member keeps its program
    assert terms[1] == (7, 3.0, [(2, 1.0), (1, 3.0), (8, 2.0)])
    assert terms[2][2][-1] == (8, 2.0)                          # the empty program is not counted
    assert terms[3] == (8, 2.0, [(8, 0.0)])
    for t, members in zip(terms, [elements[0][2:], elements[0][:2], elements[1], elements[2]]):
        assert well_formed(t[2])
        assert value(t, PARAMS) == pytest.approx(sum(value(m, PARAMS) for m in members))


@pytest.mark.parametrize("cof,programs,natoms,expected", [
    ([1.0, math.nan], None, 0, True),
    ([1.0, -0.0], None, 0, False),
    ([0.0], [[(1, 0.0)]], 1, True),
    ([0.0], [[(2, 0.0), (2, 1.0), (3,)]], 3, True),
    ([0.0], [[(2, 4.0)]], 1, True),                   # the whole coefficient is 4.0
    ([0.0], [[(2, -0.0)]], 1, False),
    ([0.0], [[(2, math.nan)]], 1, True),
    ([0.0], [[]], 1, True),
])
def test_nonzero_check(cof, programs, natoms, expected):
    st = Stacks()
    terms = [(1, c, p) if programs else (1, c) for c, p in zip(cof, programs or [None] * len(cof))]
    x = st.operand([terms], programs=programs is not None)
    args = (x["cconst"], x["code"], x["codeptr"], x["cof"])
    assert fr._c_closure_401(*args, True, natoms, len(cof), st.wf64, st.wi32) is expected
    assert fr._c_closure_401(*args, False, natoms, len(cof), st.wf64, st.wi32) is False
