"""Expressions scaled by a double, by the entries of a sparse matrix, and
element by element by a sparse constant array (with its count pass)."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64
from stacks import FILL, Stacks, read_elements, result_stacks

E = [[(1, 1.0, [(1, 0.0)])], [], [(2, -2.0, []), (3, 0.5, [(2, 3.0), (1, 1.0)])]]


def scaled(terms, w, code):
    return [(t[0], t[1] * w) + ((t[2] + [(2, w), (5,)],) if code else ()) for t in terms]


def strip(elements, code):
    return [[t if code else t[:2] for t in e] for e in elements]


def scale_whole(elements, s, sp=None, shape=(3,)):
    stacks = Stacks()
    op = stacks.push(elements, sp=sp, shape=shape)
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(200)
    ri32, ri64, rf64 = res
    fr._c_closure_470(s, op.cconst, op.code, op.codeptr, op.cof, sp is not None, op.ncodeatom, len(shape),
                      op.nelem, op.nidxs, op.nnz, op.ptr, 0, 150, 100, 50, rf64, ri32, ri64, 0, 10, 0, 60,
                      op.shape, op.sp, wf64, wi32, wi64)
    return res, op


@pytest.mark.parametrize("code", [False, True])
def test_scaling_by_a_double(code):
    elements = strip(E, code)
    res, op = scale_whole(elements, 2.0, sp=[1, 4, 7], shape=(9,))
    ri32, ri64, rf64 = res
    assert ri32[0] == 9 and ri64[60:64].tolist() == [1, 4, 7, FILL]
    got = read_elements(res, 3, 10, 0, 50, code=(100, 150, 0) if code else None)
    assert got == [scaled(e, 2.0, code) for e in elements]
    if not code:
        assert (ri32[100:] == FILL).all()


def test_scaling_by_zero_keeps_every_term():
    res, _ = scale_whole(E, 0.0)
    got = read_elements(res, 3, 10, 0, 50, code=(100, 150, 0))
    assert got == [scaled(e, 0.0, True) for e in E]
    assert math.copysign(1.0, got[2][0][1]) == -1.0


def test_scaling_without_elements_or_terms():
    res, _ = scale_whole([], 3.0, sp=[], shape=())
    ri32, ri64, _ = res
    assert ri32[10] == 0 and ri32[11] == FILL and (ri64 == FILL).all()
    res, _ = scale_whole([[]], 3.0)                                  # one element, no terms
    assert res[0][10:12].tolist() == [0, 0]


def test_one_element_per_matrix_entry():
    stacks = Stacks()
    op = stacks.push([[(1, 1.0, [(1, 2.0)]), (2, 2.0, []), (3, -1.0, [])]])
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(200)
    ri32, ri64, rf64 = res
    ri32[0] = 5                                       # the caller's entries for term 5
    ri32[100] = 0
    out = fr._c_closure_471(op.cconst, op.code, 0, op.codeptr, op.cof, 4, 2, i32(0, 2), i32(3, 1), f64(2.0, -1.0),
                            op.ncodeatom, op.nidxs, 3, 5, 0, 150, 95, 50, rf64, ri32, ri64, 0, 0, 80, wf64, wi32,
                            wi64)
    assert out[1] == 11 and ri32[1:3].tolist() == [8, 11]
    assert ri64[80:82].tolist() == [3, 9]
    assert ri32[95] == 0 and out[0] == ri32[95 + 11]  # the kernel writes code pointer entry 0
    terms = read_elements(res, 2, 0, 0, 50, code=(95, 150, 0))
    base = [(1, 1.0, [(1, 2.0)]), (2, 2.0, []), (3, -1.0, [])]
    assert terms == [scaled(base, 2.0, True), scaled(base, -1.0, True)]


def array_product(elements, sparse, msp, mcof, sp=None, code=True):
    stacks = Stacks()
    op = stacks.push(elements, sp=sp, shape=(9,))
    wi32, wi64, wf64 = stacks.arrays()
    msp_ = i64(*msp) if msp else None
    counts = fr._c_closure_467(op.codeptr, sparse, msp_, op.ncodeatom, op.nelem, op.ptr, 1, 2, 3, op.sp, wi32,
                               wi64)
    res = result_stacks(200)
    ri32, ri64, rf64 = res
    fr._c_closure_469(op.cconst, op.code, op.codeptr, op.cof, sparse, f64(*mcof) if mcof else None, msp_,
                      op.ncodeatom, op.nelem, op.nidxs, op.ptr, 0, 150, 100, 50, rf64, ri32, ri64, int(code), 1,
                      0, 10, 199, 80, op.shape, op.sp, wf64, wi32, wi64)
    nout = counts[1] - (0 if not sparse else 2)
    got = read_elements(res, nout, 10, 0, 50, code=(100, 150, 0) if op.ncodeatom else None)
    assert ri32[199] == 9 and ri32[10] == 0
    assert counts[2] - 3 == ri32[10 + nout]
    if op.ncodeatom:
        assert counts[0] - 1 == ri32[100 + ri32[10 + nout]]
    return dict(zip(ri64[80:80 + nout].tolist(), got)), ri64[80:80 + nout].tolist(), counts


def test_dense_expression_times_a_sparse_array():
    got, order, counts = array_product(E, False, [2, 0], [3.0, -1.0])
    assert order == [2, 0]                            # in the order of msp
    assert got == {2: scaled(E[2], 3.0, True), 0: scaled(E[0], -1.0, True)}
    assert counts[1] == 2                             # a dense E sets the element count


def test_sparse_expression_times_a_sparse_array():
    got, order, counts = array_product(E, True, [3, 4, 5], [2.0, 7.0, -1.0], sp=[1, 3, 5])
    assert order == [3, 5]
    assert got == {3: [], 5: scaled(E[2], -1.0, True)}
    assert counts[1] == 2 + 2


def test_product_without_code_and_with_an_empty_array():
    plain = strip(E, False)
    got, _, counts = array_product(plain, False, [1, 2], [1.0, 2.0], code=False)
    assert got == {1: [], 2: scaled(plain[2], 2.0, False)} and counts[0] == 1
    got, _, counts = array_product(plain, False, [], [], code=False)
    assert got == {} and counts == (1, 0, 3)
