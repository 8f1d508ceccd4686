"""a X + b Y of a dense X with a dense or sparse Y, appended at running
counters."""
import math

import numpy as np
import pytest

import fragments as fr
from stacks import FILL, Stacks, read_elements, result_stacks

X = [[(1, 1.0, [(1, 3.0)])], [], [(2, 2.0, []), (3, -1.0, [(2, 5.0)])]]
Y = [[(4, 0.5)], [(5, 1.0), (6, 2.0)], []]


def weighted(terms, w, result_code):
    out = []
    for t in terms:
        term = (t[0], t[1] * w)
        if len(t) > 2:
            term += (t[2] + [(2, w), (5,)],)
        elif result_code:
            term += ([(2, 0.0)],)
        out.append(term)
    return out


def run_dense(x, y, a, b, rflag, start=(0, 0)):
    stacks = Stacks()
    ox, oy = stacks.push(x), stacks.push(y)
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(200)
    ri32, ri64, rf64 = res
    ri32[0] = start[1]
    ri32[100] = start[0]
    out = fr._c_closure_509(ox.cconst, oy.cconst, ox.code, oy.code, start[0], ox.codeptr, oy.codeptr, ox.cof,
                            oy.cof, start[1], a, b, ox.ncodeatom, oy.ncodeatom, ox.nidxs, oy.nidxs, ox.ptr,
                            oy.ptr, 0, 150, 100, 50, rf64, ri32, ri64, rflag, len(x), 0, 0, wf64, wi32, wi64)
    return out, res


@pytest.mark.parametrize("x,y,rflag", [(X, Y, 1), (Y, Y, 1), (X, X, 0), (Y, X, 1)])
def test_dense_pair(x, y, rflag):
    out, res = run_dense(x, y, 2.0, -3.0, rflag)
    result_code = rflag > 0
    got = read_elements(res, 3, 0, 0, 50, code=(100, 150, 0) if result_code else None)
    expected = [weighted(ex, 2.0, result_code) + weighted(ey, -3.0, result_code) for ex, ey in zip(x, y)]
    assert got == [[t if result_code else t[:2] for t in e] for e in expected]
    assert out[1] == res[0][3]


def test_dense_pair_without_any_code_writes_no_code():
    out, (ri32, _, rf64) = run_dense(Y, Y, 1.0, 1.0, 0, start=(9, 4))
    assert out == (9, 4 + 6)
    assert ri32[0:4].tolist() == [4, 6, 10, 10]
    assert (ri32[101:] == FILL).all() and (rf64[:50] == FILL).all()


def test_code_of_an_operand_with_code_whatever_the_result_flag():
    out, (ri32, _, rf64) = run_dense(X, Y, 2.0, 1.0, 0)
    # X's terms have code pointers; Y's terms (no code) have none.
    assert ri32[0:4].tolist() == [0, 2, 4, 6]
    assert ri32[100:108].tolist() == [0, 3, FILL, FILL, FILL, 5, 8, FILL]
    assert out == (8, 6)
    assert rf64[1] == 2.0 and rf64[2] == FILL        # (1, 3.0) (2, 2.0) (5): slot of 5 unwritten


def test_zero_weight_keeps_every_term():
    out, res = run_dense(Y, Y, 0.0, -0.0, 0)
    got = read_elements(res, 3, 0, 0, 50)
    assert [len(e) for e in got] == [2, 4, 0]
    assert math.copysign(1.0, got[0][1][1]) == -1.0


def run_sparse_y(x, y, ysp, nelem, a, b, rflag, ypos=0):
    stacks = Stacks()
    ox, oy = stacks.push(x), stacks.push(y, sp=ysp)
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(200)
    res[0][10] = 0
    res[0][100] = 0
    out = fr._c_closure_511(ox.cconst, oy.cconst, ox.code, oy.code, 0, ox.codeptr, oy.codeptr, ox.cof, oy.cof,
                            0, ypos, a, b, ox.ncodeatom, oy.ncodeatom, nelem, oy.nelem, ox.nidxs, oy.nidxs, 0,
                            ox.ptr, oy.ptr, 0, 150, 100, 50, res[2], res[0], res[1], rflag, 0, 10, oy.sp, wf64,
                            wi32, wi64)
    return out, res


def test_dense_plus_sparse():
    ys = [[(7, 1.0)], [(8, 2.0), (9, 3.0)]]
    out, res = run_sparse_y(X, ys, [0, 2], 3, 1.0, 10.0, 1)
    got = read_elements(res, 3, 10, 0, 50, code=(100, 150, 0))
    assert got == [weighted(X[0], 1.0, True) + weighted(ys[0], 10.0, True), [],
                   weighted(X[2], 1.0, True) + weighted(ys[1], 10.0, True)]
    assert out == (res[0][100 + 6], 3, 2, 6)


def test_out_of_order_stored_element_stops_the_walk():
    ys = [[(7, 1.0)], [(8, 2.0)]]
    out, res = run_sparse_y(Y, ys, [0, 5], 3, 1.0, 1.0, 0)
    assert out[1:] == (3, 1, 4)                        # E, P, T: the element at 5 is never reached
    assert read_elements(res, 3, 10, 0, 50) == [Y[0] + [(7, 1.0)], Y[1], []]


def test_no_elements_returns_the_counters():
    out, (ri32, _, _) = run_sparse_y([], [], [], 0, 1.0, 1.0, 1, ypos=4)
    assert out == (0, 0, 4, 0)
    assert (ri32[11:100] == FILL).all()
