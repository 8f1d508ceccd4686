"""Box and range selection of index sets and the transpose of a sparse
pattern."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64

SHAPE = (3, 4, 2)
STRIDE = i64(8, 2, 1)


def box_strides(rshape):
    rstride = np.zeros(len(rshape), np.int64)
    rstride[-1] = 1
    fr._c_closure_325(len(rshape), i32(*rshape), rstride)
    return rstride


@pytest.mark.parametrize("start,stop", [((0, 1, 0), (2, 3, 2)), ((1, 0, 1), (3, 4, 2)), ((2, 2, 0), (2, 4, 2))])
def test_box_selection_against_array_slicing(start, stop):
    rng = np.random.default_rng(sum(start))
    size = int(np.prod(SHAPE))
    sp = np.sort(rng.choice(size, 10, replace=False)).astype(np.int64)
    nidxs = (1000 + sp).astype(np.int32)
    rshape = [b - a for a, b in zip(start, stop)]
    rstride = box_strides(rshape)
    index = np.zeros(3, np.int32)
    args = (i32(*start), i32(*stop))
    n = fr._c_closure_324(*args, 5, index, 3, nidxs, i32(*SHAPE), sp, STRIDE)
    rnidxs, rsp = np.full(30, -1, np.int32), np.full(30, -1, np.int64)
    assert fr._c_closure_326(*args, index, 5, 3, nidxs, rnidxs, rsp, rstride, i32(*SHAPE), sp, STRIDE) == n
    # The same box of the array holding each element's value.
    full = np.full(size, -1)
    full[sp] = nidxs
    cut = full.reshape(SHAPE)[tuple(slice(a, b) for a, b in zip(start, stop))].ravel()
    assert rnidxs[5:n].tolist() == cut[cut >= 0].tolist()
    assert rsp[5:n].tolist() == np.flatnonzero(cut >= 0).tolist()
    assert index.tolist() == list(np.unravel_index(sp[-1], SHAPE))     # the last element examined
    # Dense: element e has index e.
    dense = np.arange(size, dtype=np.int32) + 2000
    out = np.full(size, -1, np.int32)
    m = fr._c_closure_323(*args, index, 0, 3, dense, out, i32(*SHAPE), STRIDE)
    assert out[:m].tolist() == (np.arange(size).reshape(SHAPE)[tuple(slice(a, b) for a, b in
                                                                     zip(start, stop))].ravel() + 2000).tolist()


def test_box_edges():
    index = np.zeros(1, np.int32)
    sp, nidxs = i64(3, 4, 5), i32(7, 8, 9)
    args = (i32(4), i32(5), 0, index, 1, nidxs, i32(10), sp, i64(1))
    assert fr._c_closure_324(*args) == 1                    # index 4 = start in, 5 = stop out
    assert fr._c_closure_324(None, None, 2, index, 0, nidxs, None, sp, None) == 5     # nd = 0: all
    rnidxs, rsp = np.full(3, -1, np.int32), np.full(3, -1, np.int64)
    assert fr._c_closure_326(None, None, None, 0, 0, nidxs, rnidxs, rsp, None, None, sp, None) == 3
    assert rsp.tolist() == [0, 0, 0] and rnidxs.tolist() == [7, 8, 9]
    assert fr._c_closure_324(i32(0), i32(5), 4, index, 1, None, i32(10), sp, i64(1)) == 4   # no nidxs: n = 0
    with pytest.raises(ValueError, match="Division by zero in argument 'stride'"):
        fr._c_closure_324(i32(0), i32(5), 0, index, 1, nidxs, i32(10), sp, i64(0))


def test_range_selection():
    sp, nidxs = i64(0, 2, 4, 5, 7), i32(10, 11, 12, 13, 14)
    assert fr._c_closure_330(0, sp, 2, 5) == 2
    assert fr._c_closure_330(3, None, 2, 5) == 3
    rnidxs, rsp = np.full(4, -1, np.int32), np.full(4, -1, np.int64)
    assert fr._c_closure_331(1, nidxs, rnidxs, rsp, sp, 2, 5) == 3
    assert rnidxs.tolist() == [-1, 11, 12, -1] and rsp.tolist() == [-1, 0, 2, -1]


def test_box_strides():
    assert box_strides([2, 3, 4]).tolist() == [12, 4, 1]
    rstride = i64(7)
    fr._c_closure_325(1, i32(5), rstride)
    assert rstride.tolist() == [7]


def test_pattern_transpose():
    ptr = np.zeros(4, np.int32)
    sp, nidxs = i64(0, 2, 4), i32(50, 51, 52)
    fr._c_closure_327(3, ptr, sp)
    assert ptr.tolist() == [0, 1, 1, 1]
    fr._c_closure_328(3, ptr)
    assert ptr.tolist() == [0, 1, 2, 3]
    tnidxs, tsp = np.full(3, -1, np.int32), np.full(3, -1, np.int64)
    fr._c_closure_329(2, 3, nidxs, ptr, sp, tnidxs, tsp)
    assert tsp.tolist() == [0, 3, 4] and tnidxs.tolist() == [50, 52, 51] and ptr.tolist() == [1, 2, 3, 3]
    other = i32(1, 2, 3)
    fr._c_closure_307(0, other)
    fr._c_closure_307(1, other)
    assert other.tolist() == [1, 3, 3]
    fr._c_closure_327(3, ptr, None)
    fr._c_closure_329(2, 3, None, ptr, None, None, None)
    assert ptr.tolist() == [1, 2, 3, 3]
    with pytest.raises(ValueError, match="Division by zero in argument 'c'"):
        fr._c_closure_327(0, ptr, sp)


def test_transpose_against_arrays():
    rng = np.random.default_rng(9)
    m, c = 4, 5
    sp = np.sort(rng.choice(m * c, 9, replace=False)).astype(np.int64)
    nidxs = np.arange(9, dtype=np.int32) + 100
    ptr = np.zeros(c + 1, np.int32)
    fr._c_closure_327(c, ptr, sp)
    fr._c_closure_328(c, ptr)
    tnidxs, tsp = np.zeros(9, np.int32), np.zeros(9, np.int64)
    fr._c_closure_329(m, c, nidxs, ptr, sp, tnidxs, tsp)
    full = np.full(m * c, -1)
    full[sp] = nidxs
    t = full.reshape(m, c).T.ravel()
    assert tsp.tolist() == np.flatnonzero(t >= 0).tolist() and tnidxs.tolist() == t[t >= 0].tolist()
