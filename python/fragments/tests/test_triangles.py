"""Triangles over a pair of axes: index lists, counts and the gather of the
listed elements, for dense and sparse operands."""
import itertools

import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, short_message
from stacks import FILL, Stacks, read_elements, result_stacks


def view(shape, p, q):
    """(dim, int32 strides) of the pair (p, q)."""
    d0 = int(np.prod(shape[:p]))
    d2 = int(np.prod(shape[p + 1:q]))
    d4 = int(np.prod(shape[q + 1:]))
    dim = i32(d0, shape[p], d2, shape[q], d4)
    stride = i32(0, 0, 0, 0, 1)
    fr._c_closure_555(dim, stride)
    return dim, stride


def triangle(shape, p, q, lower):
    return [v for v, index in enumerate(itertools.product(*map(range, shape)))
            if (index[q] <= index[p] if lower else index[q] >= index[p])]


def listed(shape, p, q, lower, nout=0):
    dim, stride = view(shape, p, q)
    ri64 = np.full(60, FILL, np.int64)
    kernel = fr._c_closure_558 if lower else fr._c_closure_559
    end = kernel(dim, nout, ri64, 2, stride)
    return ri64, end


@pytest.mark.parametrize("shape,p,q", [((2, 3, 3), 1, 2), ((3, 2, 3), 0, 2), ((2, 2, 2, 2), 1, 3), ((1, 1), 0, 1)])
@pytest.mark.parametrize("lower", [True, False])
def test_triangle_index_lists(shape, p, q, lower):
    ri64, end = listed(shape, p, q, lower, nout=1)
    expected = triangle(shape, p, q, lower)
    n = shape[p]
    assert len(expected) == int(np.prod(shape)) // (n * n) * n * (n + 1) // 2
    assert end == 1 + len(expected)
    assert ri64[3:3 + len(expected)].tolist() == expected
    assert ri64[2] == FILL and ri64[3 + len(expected)] == FILL


def test_views_without_positions_return_at_once():
    ri64 = np.zeros(1, np.int64)
    stride = i32(0, 0, 0, 0, 0)
    assert fr._c_closure_558(i32(2**31 - 1, 0, 2**31 - 1, 0, 1), 4, ri64, 0, stride) == 4
    assert fr._c_closure_559(i32(2**31 - 1, 2**31 - 1, 2**31 - 1, 0, 1), 4, ri64, 0, stride) == 4
    with pytest.raises(ValueError, match=short_message("wi32")):    # a pointer per element
        fr._c_closure_556(0, i32(2**30, 2, 1, 2, 1), False, 0, 0, 0, 0, 0, 0, stride, True, i32(0, 0), None)


def test_unit_pair_lists_both_triangles_alike():
    lower, _ = listed((3, 1, 1), 1, 2, True)
    upper, _ = listed((3, 1, 1), 1, 2, False)
    assert lower.tolist() == upper.tolist()


def gather(stacks, op, rlist_values, hassp, with_code):
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(200)
    ri32, ri64, rf64 = res
    n = len(rlist_values)
    ri64[150:150 + n] = rlist_values
    ri32[0] = 0
    ri32[100] = 0
    rcode = int(with_code)
    out = fr._c_closure_560(op.cconst, op.code, 0, op.codeptr, op.cof, n, hassp, op.nelem, op.nidxs, 0,
                            op.ptr, 0, 120, 100, 50, rf64, ri32, ri64, rcode, 0, 0, 150, op.sp, wf64, wi32,
                            wi64)
    return out, read_elements(res, n, 0, 0, 50, code=(100, 120, 0) if with_code else None)


def element(v, code):
    terms = [(v, float(v) + 0.25, [(1, float(v))])] * (v % 3)
    return [t if code else t[:2] for t in terms]


@pytest.mark.parametrize("code", [False, True])
@pytest.mark.parametrize("lower", [True, False])
def test_dense_triangle_count_and_gather_agree(code, lower):
    shape, p, q = (2, 3, 3), 1, 2
    elements = [element(v, code) for v in range(18)]
    stacks = Stacks()
    op = stacks.push(elements, shape=shape)
    dim, stride = view(shape, p, q)
    wi32, wi64, _ = stacks.arrays()
    counts = fr._c_closure_556(op.codeptr, dim, False, int(code), 18, op.ptr, 0, 0, 0, stride, lower,
                               wi32, wi64)
    wanted = triangle(shape, p, q, lower)
    out, got = gather(stacks, op, wanted, False, code)
    assert got == [elements[v] for v in wanted]
    assert out == counts == ((sum(len(elements[v]) for v in wanted) if code else 0),
                             sum(len(elements[v]) for v in wanted))


@pytest.mark.parametrize("lower", [True, False])
def test_sparse_triangle_count_and_gather_agree(lower):
    shape, p, q = (3, 3), 0, 1
    stored = {1: element(1, True), 3: element(4, True), 4: element(5, True), 8: element(2, True)}
    stacks = Stacks()
    op = stacks.push([stored[v] for v in sorted(stored)], sp=sorted(stored), shape=shape)
    dim, stride = view(shape, p, q)
    wi32, wi64, _ = stacks.arrays()
    counts = fr._c_closure_556(op.codeptr, dim, True, 1, op.nelem, op.ptr, 3, 5, op.sp, stride, lower,
                               wi32, wi64)
    wanted = triangle(shape, p, q, lower)
    out, got = gather(stacks, op, wanted, True, True)
    assert got == [stored.get(v, []) for v in wanted]
    selected = [v for v in stored if v in wanted]
    nterm = sum(len(stored[v]) for v in selected)
    assert counts == (3 + nterm, 5 + nterm) and out == (nterm, nterm)


def test_gather_of_indices_past_the_sparse_operand_gives_empty_elements():
    stacks = Stacks()
    op = stacks.push([[(5, 1.0)], [(6, 2.0)]], sp=[2, 4], shape=[9])
    out, got = gather(stacks, op, [0, 2, 3, 4, 7, 8], True, False)
    assert got == [[], [(5, 1.0)], [], [(6, 2.0)], [], []]
    out, got = gather(stacks, op, [1, 5], True, False)
    assert got == [[], []]
    empty = stacks.push([], sp=[], shape=[9])
    out, got = gather(stacks, empty, [0, 1], True, False)
    assert got == [[], []] and out == (0, 0)


def test_gather_copies_without_scaling_and_checks_the_list():
    stacks = Stacks()
    op = stacks.push([[(5, -0.0, [(1, 2.0)])], [(6, 3.0, [])]], shape=[2])
    out, got = gather(stacks, op, [1, 0, 1], False, True)
    assert got == [[(6, 3.0, [])], [(5, -0.0, [(1, 2.0)])], [(6, 3.0, [])]]
    assert out == (1, 3)
    wi32, wi64, wf64 = stacks.arrays()
    ri32, ri64, rf64 = result_stacks(4)
    with pytest.raises(ValueError):
        fr._c_closure_560(0, 0, 0, 0, op.cof, 3, False, 0, op.nidxs, 0, op.ptr, 0, 0, 0, 0, rf64, ri32,
                          ri64, 0, 0, 0, 2, 0, wf64, wi32, wi64)
    assert (ri32 == FILL).all()
