"""Triangle layouts, off-diagonal scales, symmetric pairs, transposition and
packed lower triangles."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, short_message

AFE = np.arange(10, 20, dtype=np.int32)


@pytest.mark.parametrize("n,rowwise,expected", [
    (3, True, [10, 11, 13, 12, 14, 15]),
    (3, False, [10, 11, 13, 12, 14, 15]),
    (4, True, [10, 11, 14, 12, 15, 17, 13, 16, 18, 19]),
    (4, False, [10, 11, 13, 16, 12, 14, 17, 15, 18, 19]),
    (2, True, [10, 11, 12]),
    (2, False, [10, 11, 12]),
])
def test_plain_order_to_triangle_layout(n, rowwise, expected):
    size = n * (n + 1) // 2
    out = np.full(size, -1, np.int32)
    assert fr._c_closure_88(AFE, out, size, 1, n, 1, n, 1, 0, rowwise) == size
    assert out.tolist() == expected


def test_triangle_layout_round_trip_in_both_orders():
    # Two stacked triangles of order 3 (d0 = 2). The row-wise move reads the
    # lower triangle column by column, the other one row by row; expanding
    # with the same flag gives back a symmetric square holding those entries.
    n, s = 3, 6
    plain = np.arange(100, 112, dtype=np.int32)
    for rowwise in (True, False):
        layout = np.full(2 * s, -1, np.int32)
        assert fr._c_closure_88(plain, layout, s, 2, n, 1, n, 1, 0, rowwise) == 12
        square = np.full(2 * n * n, -1, np.int32)
        fr._c_closure_89(layout, s, 2, n, 1, n, 1, square, rowwise)
        for t in range(2):
            m = square[t * 9:(t + 1) * 9].reshape(3, 3)
            assert (m == m.T).all()
            if rowwise:
                lower = [m[r, c] for c in range(3) for r in range(c, 3)]
            else:
                lower = [m[r, c] for r in range(3) for c in range(r + 1)]
            assert lower == plain[t * 6:(t + 1) * 6].tolist()


def test_triangle_layout_to_square():
    square = np.full(9, -1, np.int32)
    fr._c_closure_89(AFE, 6, 1, 3, 1, 3, 1, square, False)
    assert square.tolist() == [10, 11, 12, 11, 13, 14, 12, 14, 15]
    fr._c_closure_89(AFE, 6, 1, 3, 1, 3, 1, square, True)
    assert square.tolist() == [10, 11, 13, 11, 12, 14, 13, 14, 15]
    fr._c_closure_89(None, 6, 1, 3, 1, 3, 0, None, True)             # d4 = 0: nothing
    with pytest.raises(ValueError, match=index_message("pafeidxs")):
        fr._c_closure_89(AFE, 6, 1, 3, 1, 3, 1, square[:8], False)


def test_layouts_with_an_empty_axis_return_at_once():
    # Huge outer extents around an empty axis: no element is visited.
    assert fr._c_closure_88(None, None, 6, 2**62, 0, 1, 3, 1, 5, True) == 5
    assert fr._c_closure_88(None, None, 6, 2**62, 3, 1, -1, 1, 5, False) == 5
    fr._c_closure_89(None, 6, 2**62, 3, 1, -1, 1, None, False)


def test_off_diagonal_scales():
    scale = np.ones(20)
    aconidxs = np.arange(20, dtype=np.int32)[::-1].copy()             # element numbers 19 .. 0
    assert fr._c_closure_87(scale, aconidxs, 1, 3, 1, 3, 1, 4, 2.0) == 10
    assert np.flatnonzero(scale == 2.0).tolist() == sorted([19 - 5, 19 - 6, 19 - 8])
    assert fr._c_closure_87(scale, None, 2, 1, 3, 1, 1, 7, 2.0) == 13      # start + T
    assert fr._c_closure_87(scale, None, 0, 3, 1, 3, 1, 7, 2.0) == 7
    # Columns past d3 - 1 hold only their diagonal: no reads, no hang.
    assert fr._c_closure_87(scale, None, 1, 2**40, 1, 1, 1, 0, 2.0) == 0


@pytest.mark.parametrize("call,entry,expected", [
    (lambda dim: fr._c_closure_265(2, dim, i32(2, 3, 4)), 0, 6),
    (lambda dim: fr._c_closure_265(0, dim, None), 0, 1),
    (lambda dim: fr._c_closure_266(0, 3, dim, i32(5, 2, 7, 5)), 2, 14),
    (lambda dim: fr._c_closure_266(0, 2, dim, i32(5, 2, 7, 5)), 2, 2),
    (lambda dim: fr._c_closure_266(0, 1, dim, None), 2, 1),
    (lambda dim: fr._c_closure_267(3, dim, 5, i32(1, 1, 1, 1, 9)), 4, 9),
    (lambda dim: fr._c_closure_267(4, dim, 5, None), 4, 1),
])
def test_fold_extents_into_dim(call, entry, expected):
    dim = np.ones(5, np.int32)
    call(dim)
    assert dim[entry] == expected
    assert np.delete(dim, entry).tolist() == [1, 1, 1, 1]


@pytest.mark.parametrize("upper,expected", [
    (False, [70, 71, 73, 71, 72, 74, 73, 74, 75]),
    (True, [70, 71, 72, 71, 73, 74, 72, 74, 75]),
])
def test_symmetric_pairs(upper, expected):
    nativeidxs = np.zeros(16, np.int32)
    nativeidxs[10:] = np.arange(70, 76)
    nidxs = np.full(9, -1, np.int32)
    dim, stride = i32(1, 3, 1, 3, 1), i32(0, 3, 0, 1, 0)
    assert fr._c_closure_269(dim, 10, nativeidxs, nidxs, stride, upper) == 16
    assert nidxs.tolist() == expected
    assert fr._c_closure_269(i32(1, 0, 1, 99, 1), 10, None, None, None, upper) == 10
    assert fr._c_closure_269(i32(0), 10, None, None, None, upper) == 10
    with pytest.raises(ValueError, match=index_message("nativeidxs")):
        fr._c_closure_269(dim, 11, nativeidxs, nidxs, stride, upper)


def test_transpose_dense_and_sparse():
    idxs = np.full(6, -1, np.int64)
    fr._c_closure_170(i64(10, 11, 12, 13, 14, 15), idxs, i32(2, 3), None, None)
    assert idxs.tolist() == [10, 13, 11, 14, 12, 15]
    sp = np.full(3, -1, np.int64)
    fr._c_closure_170(i64(20, 21, 22), idxs[:3], i32(2, 3), sp, i64(1, 3, 5))
    assert idxs[:3].tolist() == [21, 20, 22] and sp.tolist() == [1, 2, 5]
    before = idxs.tolist()
    fr._c_closure_170(i64(20), idxs, i32(2, 3), sp, i64())            # empty, not None: sparse
    assert idxs.tolist() == before
    with pytest.raises(ValueError, match="Division by zero in argument 'shape'"):
        fr._c_closure_170(i64(20), idxs, i32(2, 0), sp, i64(1))


NINE = np.arange(9, dtype=np.int64)


def test_lower_triangle_count_and_keep_agree():
    assert fr._c_closure_163(3, 3, 4, 3, 1, NINE) == 4 + 6
    assert fr._c_closure_163(3, 3, 4, 3, 1, i64()) == 4
    rnidxs, rsp = np.full(6, -1, np.int64), np.full(6, -1, np.int64)
    perm = np.full(4, -1, np.int64)
    pos = fr._c_closure_164(NINE + 50, 3, 1, 3, 1, 0, 4, perm, rnidxs, 0, 1, 0, 0, rsp,
                            9, 3, 1, 1, 1, NINE)
    assert pos == 6
    assert rnidxs.tolist() == [50, 53, 54, 56, 57, 58]
    assert rsp.tolist() == [0, 1, 2, 3, 4, 5] and perm.tolist() == [0, 1, 2, 3]
    with pytest.raises(ValueError, match="Division by zero in argument 'rdiv'"):
        fr._c_closure_163(3, 3, 0, 0, 1, NINE)


def test_dense_lower_and_packed_to_full():
    nidxs = np.full(4, -1, np.int64)
    assert fr._c_closure_159(i64(10, 11, 12, 13), 1, 2, 1, 2, 1, 0, nidxs) == 3
    assert nidxs.tolist() == [10, 12, 13, -1]
    assert fr._c_closure_159(None, 1, 2, 0, 2, 1, 5, None) == 5
    assert fr._c_closure_151(i64(20, 21, 22), 2, 1, 3, 1, nidxs, 0) == 4
    assert nidxs.tolist() == [20, 21, 21, 22]
    assert fr._c_closure_151(None, 2, 0, 3, 1, None, 7) == 7
    with pytest.raises(ValueError, match=short_message("nidxs")):
        fr._c_closure_159(i64(10, 11, 12, 13), 1, 2, 1, 2, 1, 2, nidxs)
