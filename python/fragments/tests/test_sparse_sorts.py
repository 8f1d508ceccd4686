"""Counting sorts of triplets and coordinates, transposition, merges,
duplicate sums, block placement, groupings and parameter scatters."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, short_message


def test_row_pointers_by_counting():
    rptrb = np.zeros(5, np.int64)
    fr._c_closure_124(3, rptrb, i32(0, 0, 2))
    assert rptrb.tolist() == [0, 0, 2, 0, 1]
    fr._c_closure_125(4, rptrb)
    assert rptrb.tolist() == [0, 0, 2, 2, 3]
    fr._c_closure_124(0, rptrb, None)
    fr._c_closure_118(1, rptrb)
    p = i64(5, 3, 1, 1, 1)
    fr._c_closure_122(p, 2)
    assert p.tolist() == [5, 3, 4, 1, 1]                          # only element 2 changes
    with pytest.raises(ValueError, match=index_message("rptrb")):
        fr._c_closure_124(1, rptrb, i32(3))


def test_triplets_ordered_by_row_then_column():
    # Entries (row, col): e0 (1, 2), e1 (0, 1), e2 (1, 0), e3 (0, 1), e4 (2, 2)
    subi, subj = i32(1, 0, 1, 0, 2), i32(2, 1, 0, 1, 2)
    n, rows_count, cols_count = 5, 3, 3
    cptrb, rptrb = np.zeros(cols_count + 2, np.int64), np.zeros(rows_count + 2, np.int64)
    fr._c_closure_117(cptrb, n, rptrb, subi, subj)
    fr._c_closure_115(cptrb, cols_count + 1)
    fr._c_closure_114(rows_count + 1, rptrb)
    cols = np.full(n, -1, np.int32)
    fr._c_closure_123(cols, cptrb, n, subj)
    assert cols.tolist() == [2, 1, 3, 0, 4]
    assert cptrb[:cols_count + 1].tolist() == [0, 1, 3, 5]
    rows = np.full(n, -1, np.int32)
    fr._c_closure_126(cols, cptrb, cols_count, rows, rptrb, subi)
    assert rows.tolist() == [1, 3, 2, 0, 4]                        # (0,1) (0,1) (1,0) (1,2) (2,2)
    assert rptrb[:rows_count + 1].tolist() == [0, 2, 4, 5]
    # Distinct pairs counted, then duplicates summed into exactly that many.
    count = fr._c_closure_127(n, 1, rows, subi, subj)
    assert count == 4
    tsubi, tsubj, tval = np.full(count, -1, np.int32), np.full(count, -1, np.int32), np.zeros(count)
    tsubi[0], tsubj[0], tval[0] = subi[rows[0]], subj[rows[0]], 1.0
    assert fr._c_closure_128(1, n, rows, subi, subj, tsubi, tsubj, tval, f64(1, 1, 2, 3, 4)) == count
    assert list(zip(tsubi.tolist(), tsubj.tolist(), tval.tolist())) == [
        (0, 1, 4.0), (1, 0, 2.0), (1, 2, 1.0), (2, 2, 4.0)]
    assert fr._c_closure_127(1, 7, rows, None, None) == 7
    assert fr._c_closure_128(7, 0, None, None, None, None, None, None, None) == 7


def test_duplicates_apart_stay_apart():
    rows, subi, subj = i32(0, 1, 2), i32(0, 1, 0), i32(0, 0, 0)
    assert fr._c_closure_127(3, 1, rows, subi, subj) == 3


@pytest.mark.parametrize("kernel,dtype", [(120, np.int32), (116, np.int64)])
def test_transpose_by_column_cursors(kernel, dtype):
    cptrb = i64(0, 1)
    tsubi, tsubj, tval = np.zeros(3, dtype), np.zeros(3, dtype), np.zeros(3)
    getattr(fr, f"_c_closure_{kernel}")(cptrb, 2, i64(0, 1, 3), i32(1, 0, 1), tsubi, tsubj, tval,
                                        f64(5.0, 6.0, 7.0))
    assert list(zip(tsubi.tolist(), tsubj.tolist(), tval.tolist())) == [(1, 0, 6.0), (0, 1, 5.0), (1, 1, 7.0)]
    assert cptrb.tolist() == [1, 3]


@pytest.mark.parametrize("lo,mid,hi,src,keys,expected", [
    (0, 2, 4, (1, 4, 2, 3), None, [1, 2, 3, 4]),
    (0, 1, 2, (0, 1), (5, 5), [1, 0]),                             # ties: second run first
    (1, 1, 3, (9, 7, 8), None, [-1, 7, 8]),
    (0, 2, 2, (3, 1), None, [3, 1, -1]),
    (1, 1, 1, (3,), None, [-1, -1, -1]),
])
def test_merge_runs(lo, mid, hi, src, keys, expected):
    vals = i32(*keys) if keys else np.arange(10, dtype=np.int32)
    tgt = np.full(len(expected), -1, np.int32)
    fr._c_closure_129(lo, mid, hi, i32(*src), tgt, vals)
    assert tgt.tolist() == expected


def test_counting_sort_by_axis_coordinate():
    rshape, s, rsp = i32(2, 3), i64(3, 1), i64(5, 0, 4, 2)
    order = i32(0, 1, 2, 3)
    for j, counted, prefixed, placed in [(1, [0, 1, 1, 2], [0, 1, 2, 4], [1, 2, 0, 3]),
                                         (0, [0, 2, 2], [0, 2, 4], [1, 3, 2, 0])]:
        ptr = np.full(4, 9, np.int32)
        fr._c_closure_243(j, ptr, rshape)
        fr._c_closure_244(j, ptr, 4, rshape, rsp, s)
        assert ptr[:rshape[j] + 1].tolist() == counted
        fr._c_closure_245(j, ptr, rshape)
        assert ptr[:rshape[j] + 1].tolist() == prefixed
        tgt = np.zeros(4, np.int32)
        fr._c_closure_246(order, j, ptr, 4, rshape, rsp, s, tgt)
        assert tgt.tolist() == placed
        order = tgt
    assert rsp[order].tolist() == sorted(rsp.tolist())


def test_axis_sort_edges():
    ptr = i32(7, 7)
    fr._c_closure_222(0, ptr, i32(0))
    assert ptr.tolist() == [0, 7]
    fr._c_closure_222(0, ptr, i32(-1))
    fr._c_closure_224(0, ptr, i32(0))
    assert ptr.tolist() == [0, 7]
    for kernel in (fr._c_closure_243, fr._c_closure_245):
        with pytest.raises(TypeError):
            kernel(0, ptr, None)
    fr._c_closure_244(0, None, 0, None, None, None)
    fr._c_closure_246(None, 0, None, 0, None, None, None, None)
    with pytest.raises(ValueError, match="Division by zero in argument 's'"):
        fr._c_closure_244(0, ptr, 1, i32(2), i64(1), i64(0))


def test_coordinate_sort_with_caller_running_sums():
    ptr = np.full(5, 9, np.int32)
    fr._c_closure_305(3, ptr)
    assert ptr.tolist() == [0, 0, 0, 0, 9]
    fr._c_closure_305(-1, None)
    sp, rshape, rstrides = i64(5, 0, 3, 4), i32(2, 3), i64(3, 1)
    fr._c_closure_306(1, ptr, 4, rshape, rstrides, sp)
    assert ptr[:4].tolist() == [0, 2, 1, 1]
    ptr[:4] = np.cumsum(ptr[:4])
    perm, perm2 = np.zeros(4, np.int32), np.zeros(4, np.int32)
    fr._c_closure_304(perm, 4)
    fr._c_closure_308(1, perm, perm2, ptr, 4, rshape, rstrides, sp)
    assert perm2.tolist() == [1, 2, 3, 0] and ptr[:4].tolist() == [2, 3, 4, 4]


def test_place_block_along_an_axis():
    sp = i64(13, 0)
    assert fr._c_closure_301(1, 4, 5, i32(9, 2), 1, None, 1, 0, 3, sp) == 5
    assert sp.tolist() == [37, 0]
    assert fr._c_closure_301(0, 4, 5, None, 1, i64(0, 8), 2, 0, 3, sp) == 11
    assert sp.tolist() == [40, 3]
    assert fr._c_closure_301(1, 0, 5, i32(2), 0, None, 0, 0, 3, None) == 5      # c = 0: no division
    with pytest.raises(ValueError, match="Division by zero in argument 'l'"):
        fr._c_closure_301(1, 0, 5, i32(2), 0, None, 1, 0, 3, sp)
    with pytest.raises(ValueError, match="Division by zero in argument 'dimsizes'"):
        fr._c_closure_301(1, 4, 5, i32(0), 0, None, 1, 0, 3, sp)


def test_grouping_permutation():
    perm, ptrb = i64(0, 1, 2, 3, 99), np.full(3, -1, np.int64)
    fr._c_closure_103(1, 2, 2, perm, ptrb, i64(3, 0, 1, 2))
    assert perm.tolist() == [1, 3, 0, 2, 99] and ptrb.tolist() == [2, 4, 4]
    fr._c_closure_103(1, 2, 2, perm, ptrb, None)
    assert ptrb.tolist() == [0, 0, 0] and perm.tolist() == [1, 3, 0, 2, 99]
    with pytest.raises(ValueError, match="Division by zero in argument 'd2'"):
        fr._c_closure_103(1, 2, 0, i64(0), ptrb, i64(3))


def test_transposition_numbering_and_parameter_scatter():
    perm = np.zeros(6, np.int32)
    assert fr._c_closure_96(2, 1, 3, 0, None, 10, None, perm) == 16
    assert perm.tolist() == [10, 12, 14, 11, 13, 15]
    g = np.zeros(20)
    assert fr._c_closure_96(2, 1, 3, 2, g, 0, f64(1.5, 2.5), perm) == 6
    assert g[0] == 1.5 and g[2] == 2.5 and g.sum() == 4.0
    assert fr._c_closure_96(0, 1, 3, 0, None, 4, f64(), perm) == 4
    pv = np.zeros(4)
    fr._c_closure_102(i32(3, 1, 3), pv, f64(1.0, 2.0, 3.0))
    assert pv.tolist() == [0.0, 2.0, 0.0, 3.0]
    res = np.zeros(2)
    fr._c_closure_101(i32(1, 3), pv, res)
    assert res.tolist() == [2.0, 3.0]
    with pytest.raises(ValueError, match=short_message("vals")):
        fr._c_closure_102(i32(3, 1), pv, f64(1.0))
