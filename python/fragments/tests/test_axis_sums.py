"""Sums along an axis: a dense operand in one call, a sparse one through
sort, count and merge; checked against a direct computation."""
import itertools

import numpy as np
import pytest

import fragments as fr
from helpers import i32, short_message
from stacks import FILL, Stacks, read_elements, result_stacks


def reduced(stored, shape, axis):
    """{result index: terms} of the sum of {linear index: terms} over `axis`."""
    rshape = shape[:axis] + shape[axis + 1:]
    out = {}
    for index in itertools.product(*map(range, shape)):
        v = int(np.ravel_multi_index(index, shape))
        if v in stored:
            r = int(np.ravel_multi_index(index[:axis] + index[axis + 1:], rshape)) if rshape else 0
            out.setdefault(r, []).extend(stored[v])
    return out


def terms_of(v, code):
    terms = [(v, float(v) / 2, [(1, float(v))] if v % 2 else [])] * (1 + v % 2)
    return [t if code else t[:2] for t in terms]


@pytest.mark.parametrize("code", [False, True])
@pytest.mark.parametrize("axis", [0, 1, 2])
def test_dense_sum_along_an_axis(axis, code):
    shape = (2, 3, 4)
    elements = [terms_of(v, code) for v in range(24)]
    stacks = Stacks()
    op = stacks.push(elements, shape=shape)
    wi32, wi64, wf64 = stacks.arrays()
    d0, d1, d2 = int(np.prod(shape[:axis])), shape[axis], int(np.prod(shape[axis + 1:]))
    res = result_stacks(400)
    ri32, ri64, rf64 = res
    ri32[3] = 0
    ri32[100] = 0
    out = fr._c_closure_544(op.cconst, op.code, 0, op.codeptr, op.cof, d0, d1, d2, 0, 0, op.nidxs,
                            op.ptr, 0, 200, 100, 150, rf64, ri32, ri64, int(code), 0, 3, d1 * d2, d2,
                            wf64, wi32, wi64)
    expected = reduced(dict(enumerate(elements)), shape, axis)
    nterm = sum(len(t) for t in expected.values())
    assert out == (op.ncodeatom if code else 0, d0 * d2, nterm)
    assert read_elements(res, d0 * d2, 3, 0, 150, code=(100, 200, 0) if code else None) == \
        [expected[r] for r in range(d0 * d2)]


def test_dense_sum_over_an_empty_axis_gives_empty_elements():
    ri32 = np.full(8, FILL, np.int32)
    out = fr._c_closure_544(0, 0, 0, 0, 0, 2, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, None, ri32, None, 0, 0, 0,
                            0, 3, None, None, None)
    assert out == (0, 6, 5) and ri32[1:7].tolist() == [5] * 6


def sparse_sum(stored, shape, axis, code, splits=()):
    sp = sorted(stored)
    stacks = Stacks()
    op = stacks.push([stored[v] for v in sp], sp=sp, shape=shape)
    wi32, wi64, wf64 = stacks.arrays()
    n = len(sp)
    npost = int(np.prod(shape[axis + 1:]))
    blk, npre = npost * shape[axis], int(np.prod(shape[:axis]))
    xi32 = np.full(60, FILL, np.int32)
    fr._c_closure_532(0, n, xi32)
    xperm, xtmp = fr._c_closure_533(0, axis, len(shape), n, 40, op.shape, op.sp, 20, wi32, wi64, xi32)
    _, _, nout = fr._c_closure_536(xperm, npre, npost, n, -1, -1, 0, blk, op.sp, wi64, xi32)
    res = result_stacks(400)
    ri32, ri64, rf64 = res
    ri32[0] = 0
    ri32[100] = 0
    counters = (0, 0, 0, 0)                      # natom, opos, nout, nterm
    for stop in list(splits) + [n]:
        counters = fr._c_closure_539(op.cconst, op.code, counters[0], op.codeptr, op.cof, xperm, npre,
                                     npost, counters[1], counters[2], counters[3], stop, op.nidxs, op.ptr,
                                     0, 200, 100, 150, rf64, ri32, ri64, int(code), 0, 0, 300, blk, op.sp,
                                     wf64, wi32, wi64, xi32)
    got = read_elements(res, counters[2], 0, 0, 150, code=(100, 200, 0) if code else None)
    assert counters[1:3] == (n, nout)
    return dict(zip(ri64[300:300 + nout].tolist(), got)), (xperm, xtmp)


STORED = {v: terms_of(v, True) for v in (0, 2, 5, 6, 13, 14, 17, 21, 23)}


@pytest.mark.parametrize("axis", [0, 1, 2])
@pytest.mark.parametrize("code", [False, True])
def test_sparse_sum_along_an_axis(axis, code):
    stored = {v: [t if code else t[:2] for t in terms] for v, terms in STORED.items()}
    got, _ = sparse_sum(stored, (2, 3, 4), axis, code)
    assert got == reduced(stored, (2, 3, 4), axis)


def test_sort_passes_and_where_the_order_ends():
    # nd - 1 = 2 passes: back at xperm; the last axis reduced: no pass.
    assert sparse_sum(STORED, (2, 3, 4), 1, True)[1] == (0, 20)
    assert sparse_sum(STORED, (2, 3, 4), 2, True)[1] == (0, 20)
    assert sparse_sum(STORED, (6, 4), 0, True)[1] == (20, 0)


def test_merge_in_several_calls_and_one_fibre():
    # Sorted by the kept axes, the runs start at positions 0, 1, 2, 4, 6, 7, 8;
    # a call that stops at a run start, and one with opos = stop, change nothing.
    got, _ = sparse_sum(STORED, (2, 3, 4), 0, True, splits=(2, 2, 4))
    assert got == reduced(STORED, (2, 3, 4), 0)
    fibre = {1: terms_of(1, True), 5: terms_of(5, True), 9: terms_of(9, True)}
    got, _ = sparse_sum(fibre, (3, 4), 0, True)
    assert got == {1: fibre[1] + fibre[5] + fibre[9]}


def test_dense_view_larger_than_the_operand_is_refused():
    # Zero strides would revisit one element 2**30 times per result element.
    with pytest.raises(ValueError, match=short_message("wi32")):
        fr._c_closure_544(0, 0, 0, 0, 0, 4, 2**30, 11, 0, 0, 0, 0, 0, 0, 0, 0, np.zeros(4), i32(0, 0),
                          np.zeros(4, np.int64), 0, 0, 0, 0, 0, np.zeros(4), i32(0, 0), np.zeros(4, np.int64))


def test_zero_extent_divisors_are_refused():
    with pytest.raises(ValueError, match="Division by zero in argument 'npost'"):
        fr._c_closure_536(0, 1, 0, 1, -1, -1, 0, 1, 0, np.zeros(1, np.int64), i32(0))
    assert fr._c_closure_536(0, 1, 0, 0, -1, -1, 7, 1, 0, None, None) == (-1, -1, 7)
