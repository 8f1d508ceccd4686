"""Native index lists counted and compacted, lists appended, permuted and
spread, and variable index lists tested, counted and narrowed."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, shape_message, short_message


def low32(v):
    return int(np.int64(v).astype(np.int32))


@pytest.mark.parametrize("values", [(0, -3, 4), (5, -1, 0, 7), (), (-2, -1), (2**32 + 3, 0, 1)])
def test_counts_size_their_compactions(values):
    idx = np.array(values, np.int64)
    kept = fr._c_closure_21(idx, 10) - 10
    subj, val = np.full(kept + 2, -1, np.int32), np.full(kept + 2, -1.0)
    vals = np.arange(len(values), dtype=np.float64) + 0.5
    assert fr._c_closure_22(2, idx, subj, val, vals) == 2 + kept
    assert subj[2:].tolist() == [low32(g) for g in values if g >= 0]
    assert val[2:].tolist() == [x for g, x in zip(values, vals) if g >= 0]
    kept = fr._c_closure_13(10, idx) - 10
    out = np.full(kept, -1, np.int32)
    assert fr._c_closure_12(idx, 0, out) == kept
    assert out.tolist() == [low32(g) for g in values if g > 0]


def test_compaction_edges():
    assert fr._c_closure_21(None, 4) == 4 and fr._c_closure_11(4, None) == 4
    assert fr._c_closure_22(3, None, None, None, None) == 3
    assert fr._c_closure_14(None, 3, None) == 3
    with pytest.raises(ValueError, match=short_message("nativeidxs")):
        fr._c_closure_14(i64(5, 7), 0, np.zeros(1, np.int32))
    with pytest.raises(ValueError, match=shape_message("nativeidxs")):
        fr._c_closure_21(i32(1, 2), 0)


@pytest.mark.parametrize("m,values,expected", [
    (0, (9, 2), 2), (0, (9,), 0), (4, (1, 3, 8), 8), (5, None, 5), (0, (7, -1, -5), 0),
])
def test_largest_after_the_first(m, values, expected):
    arr = None if values is None else i32(*values)
    assert fr._c_closure_6(m, arr) == expected
    assert fr._c_closure_5(m, arr) == expected


def test_appends_permutations_and_spread():
    nindex = np.full(6, -1, np.int64)
    fr._c_closure_189(i64(7, 8), nindex, 3)
    fr._c_closure_189(None, nindex, 9)
    assert nindex.tolist() == [-1, -1, -1, 7, 8, -1]
    basevar, sparsity = np.full(5, -1, np.int64), np.full(8, -1, np.int64)
    fr._c_closure_188(basevar, 2, sparsity, 5, i64(10, 11, 12))
    assert basevar.tolist() == [-1, -1, 10, 11, 12] and sparsity[5:].tolist() == [0, 1, 2]
    nidxs, sp = np.zeros(2, np.int64), np.zeros(2, np.int64)
    fr._c_closure_165(2, nidxs, i64(2, 0), i64(7, 8, 9))
    fr._c_closure_166(2, i64(2, 0), i64(70, 80, 90), sp)
    assert nidxs.tolist() == [9, 7] and sp.tolist() == [90, 70]
    perm = np.full(4, -1, np.int64)
    fr._c_closure_152(3, perm)
    fr._c_closure_152(0, None)
    assert perm.tolist() == [0, 1, 2, -1]
    spread = np.zeros(6)
    fr._c_closure_169(i64(0, 0), f64(1.5, 2.5), i64(4, 4), spread)
    assert spread.tolist() == [0, 0, 0, 0, 2.5, 0]
    with pytest.raises(ValueError, match=index_message("rnidxs")):
        fr._c_closure_165(2, nidxs, i64(3, 0), i64(7, 8, 9))
    with pytest.raises(ValueError, match=shape_message("spread_res")):
        fr._c_closure_168(i64(0), f64(1.5), i64(4), np.zeros(6, np.int64))


@pytest.mark.parametrize("values,expected", [((1, 5, 9), True), ((1, 5, 5), False), ((9, 5, 1), False)])
def test_order_test(values, expected):
    assert fr._c_closure_247(True, 3, i64(*values)) is expected
    assert fr._c_closure_247(False, 3, i64(*values)) is False
    assert fr._c_closure_247(True, 1, i64(9)) is True


def test_narrowing_one_place_to_the_right():
    out = i32(-1, -1, -1)
    fr._c_closure_248(2, i64(7, 2**32 + 3), out)
    assert out.tolist() == [-1, 7, 3]


@pytest.mark.parametrize("values,perm", [
    ((1, 3, 3, 8), (0, 1, 2, 3)),
    ((1, 3, 3, 8), (3, 2, 1, 0)),
    ((5, 3, 5, 1), (3, 1, 0, 2)),
    ((2**32 + 4, 2, 2**33), (1, 0, 2)),
])
def test_count_and_narrowing_along_the_permutation_agree(values, perm):
    varidxs, p = i64(*values), i64(*perm)
    n = len(values)
    count = fr._c_closure_249(n, 1, p, varidxs)
    along = [values[q] for q in perm]
    assert count == 1 + sum(a < b for a, b in zip(along, along[1:]))
    out = np.full(count, -1, np.int32)
    assert fr._c_closure_250(1, n, p, varidxs, out) == count
    increases = [b for a, b in zip(along, along[1:]) if a < b]
    assert out[1:].tolist() == [low32(v) for v in increases]
    assert fr._c_closure_250(4, 1, p, varidxs, None) == 4
