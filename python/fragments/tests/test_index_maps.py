"""Symmetric expansion, scatters, boxes of dense and sparse sets, permutations."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, short_message


def test_symmetric_expansion_writes_complements_at_both_mirrors():
    res = np.zeros(4, np.int64)
    fr._c_closure_201(1, 2, 1, 2, 1, i64(10, 11, 12), res, 0, 2, 0, 1)
    assert res.tolist() == [-11, -12, -12, -13]
    # Runs of e = 2 positions per packed entry; columns from n on are skipped.
    res = np.zeros(8, np.int64)
    fr._c_closure_201(1, 2, 1, 5, 2, i64(10, 11, 12, 13, 14, 15), res, 0, 4, 0, 2)
    assert res.tolist() == [-11, -12, -13, -14, -13, -14, -15, -16]
    fr._c_closure_201(1, 2, 1, 2, 0, None, None, 0, 2, 0, 1)           # e = 0: nothing
    fr._c_closure_201(2**31 - 1, 2, 1, 0, 1, None, None, 0, 2, 0, 1)   # no column: at once
    with pytest.raises(ValueError, match=index_message("nativeidxs")):
        fr._c_closure_201(1, 2, 1, 2, 1, i64(10, 11), np.zeros(4, np.int64), 0, 2, 0, 1)


def test_scatters_clear_and_widen():
    idxs = np.full(4, -1, np.int64)
    fr._c_closure_196(i64(7, 9), idxs, i64(3, 0))
    assert idxs.tolist() == [9, -1, -1, 7]
    fr._c_closure_195(i64(5, 6), idxs, i64(1, 1))                    # the later entry wins
    assert idxs.tolist() == [9, 6, -1, 7]
    fr._c_closure_196(None, idxs, None)
    fr._c_closure_194(i64(1, 2), idxs, i64(2, 3, 99))                # reads two positions
    assert idxs.tolist() == [9, 6, 1, 2]
    nindex = np.full(8, -1, np.int64)
    fr._c_closure_192(i64(7, 8), nindex, 5, i64(2, 0))
    assert nindex.tolist() == [-1, -1, -1, -1, -1, 8, -1, 7]
    fr._c_closure_191(3, nindex, 4)
    assert nindex.tolist() == [-1, -1, -1, -1, 0, 0, 0, 7]
    fr._c_closure_191(0, None, 4)
    r = np.zeros(3, np.int64)
    fr._c_closure_203(i32(-1, 2, 2**31 - 1)[::-1], r)
    assert r.tolist() == [2**31 - 1, 2, -1]
    with pytest.raises(ValueError, match=index_message("idxs")):
        fr._c_closure_196(i64(7), idxs, i64(4))
    with pytest.raises(ValueError, match=short_message("basevar_nativeidxs")):
        fr._c_closure_196(i64(7), idxs, i64(1, 2))


NATIVE = np.arange(100, 124, dtype=np.int64)


@pytest.mark.parametrize("shape,first,last,n,expected", [
    ((3, 4), (1, 1), (3, 3), 4, [105, 106, 109, 110]),
    ((2, 3, 4), (0, 1, 2), (2, 3, 4), 8, [106, 107, 110, 111, 118, 119, 122, 123]),
    ((3, 4), (0, 1), (2, 2), 3, [101, 105, 109]),           # axis 0 goes on past the box
    ((9,), (5,), (9,), 6, [105, 106, 107, 108, 109, 110]),
    ((3, 4), (1, 1), (3, 3), 0, []),
])
def test_dense_box_walks(shape, first, last, n, expected):
    out64 = np.full(max(n, 1), -1, np.int64)
    fr._c_closure_187(NATIVE, i32(*first), i32(*last), len(shape), i32(*shape), out64, n)
    out32 = np.full(max(n, 1), -1, np.int32)
    fr._c_closure_262(NATIVE.astype(np.int32), i32(*first), i32(*last), len(shape), i32(*shape), out32, n)
    assert out64.tolist()[:n] == expected
    assert out32.tolist()[:n] == expected


def test_box_walk_checks():
    assert fr._c_closure_261(i32(1, 0), i32(3, 5), 2, 1) == 10
    assert fr._c_closure_261(None, None, 0, 7) == 7
    with pytest.raises(ValueError, match=short_message("sliceidxs")):
        fr._c_closure_262(NATIVE.astype(np.int32), i32(1, 1), i32(3, 3), 2, i32(3, 4), i32(0), 4)
    with pytest.raises(ValueError, match=index_message("con_nativeidxs")):
        fr._c_closure_262(i32(1, 2, 3), i32(0, 1), i32(2, 2), 2, i32(3, 4), i32(0, 0, 0), 3)
    with pytest.raises(ValueError, match=index_message("nd")):
        fr._c_closure_187(NATIVE, None, None, 0, None, np.zeros(1, np.int64), 1)


def test_sparse_box_count_and_listing_agree():
    args = dict(first=i32(1, 1), last=i32(3, 3), shape=i32(3, 4))
    sparsity = i64(0, 5, 7, 10, 11)
    key = i32(0, 0)
    count = fr._c_closure_185(args["first"], key, args["last"], 2, 7, args["shape"], sparsity)
    assert count == 9
    idxs, sp = np.full(2, -1, np.int64), np.full(2, -1, np.int64)
    pos = fr._c_closure_186(i64(20, 21, 22, 23, 24), args["first"], 0, idxs, key, args["last"], 2,
                            args["shape"], i32(2, 2), sp, sparsity)
    assert pos == count - 7
    assert idxs.tolist() == [21, 23] and sp.tolist() == [0, 3]
    assert key.tolist() == [2, 3]                           # the last element examined
    assert fr._c_closure_185(None, None, None, 2, 4, None, None) == 4
    assert fr._c_closure_186(None, None, 3, None, None, None, 2, None, None, None, i64()) == 3
    with pytest.raises(ValueError, match=index_message("idxs")):
        fr._c_closure_186(i64(20, 21, 22, 23, 24), args["first"], 1, idxs, key, args["last"], 2,
                          args["shape"], i32(2, 2), sp, sparsity)


def test_axis_permutation():
    pstrides = i64(0, 1)
    fr._c_closure_207(2, i32(1, 0), pstrides, i32(2, 3))
    assert pstrides.tolist() == [2, 1]
    ressp = np.zeros(6, np.int64)
    fr._c_closure_209(2, 6, i32(1, 0), pstrides, ressp, i32(2, 3))
    assert ressp.tolist() == [0, 2, 4, 1, 3, 5]
    residxs = np.zeros(6, np.int64)
    fr._c_closure_208(i64(10, 11, 12, 13, 14, 15), 2, 6, i32(1, 0), pstrides, residxs, i32(2, 3))
    assert residxs.tolist() == [10, 13, 11, 14, 12, 15]
    # No axes: every element goes to position 0, the last one remaining.
    ressp[:] = -1
    fr._c_closure_209(0, 3, None, None, ressp, None)
    assert ressp.tolist() == [0, 0, 0, -1, -1, -1]
    curperm = np.full(8, -1, np.int32)
    fr._c_closure_239(curperm[::2], 4)
    assert curperm.tolist() == [0, -1, 1, -1, 2, -1, 3, -1]
    fr._c_closure_53(None, 0)
    with pytest.raises(ValueError, match="Division by zero in argument 'shape'"):
        fr._c_closure_209(2, 6, i32(1, 0), pstrides, ressp, i32(0, 3))
    with pytest.raises(ValueError, match=index_message("perm")):
        fr._c_closure_209(2, 6, i32(2, 0), pstrides, ressp, i32(2, 3))
