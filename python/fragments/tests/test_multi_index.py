"""Strided offsets, multi-index tables, their linear positions and sorting
pass, axis swaps, odometer steps, bisection, fills and range extrema."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, short_message

TABLE = np.array([[1, 2], [3, 0]], np.int32)


def test_offsets_and_progressions():
    assert fr._c_closure_182(i32(1, 2), 5, i64(12, 4)) == 25
    assert fr._c_closure_182(None, 5, None) == 5
    assert fr._c_closure_181(i32(1, 2, 3), 0, i32(0, 0), i64(12, 4)) == 20
    assert fr._c_closure_182(i32(65536), 0, i64(65536)) == 2**32
    res = np.zeros(3, np.int64)
    fr._c_closure_183(np.arange(10, 20, dtype=np.int64), 3, res, 4, -2)
    assert res.tolist() == [14, 12, 10]
    with pytest.raises(ValueError, match=index_message("basevar_nativeidxs")):
        fr._c_closure_183(np.arange(10, 20, dtype=np.int64), 3, res, 1, -1)


def test_gather_through_table_rows():
    base = np.arange(100, 110, dtype=np.int64)
    idxs = np.zeros(2, np.int64)
    fr._c_closure_176(base, idxs, np.array([[1, 2], [0, 3]], np.int32), 2, i64(4, 1))
    assert idxs.tolist() == [106, 103]
    fr._c_closure_176(base, idxs, np.array([[1, 2], [0, 3]], np.int32), 0, None)
    assert idxs.tolist() == [100, 100]
    fr._c_closure_176(None, None, None, 2, None)


def test_tables_from_vectors():
    for order in ("C", "F"):
        midxs = np.full((3, 2), -1, np.int32, order=order)
        fr._c_closure_173(i32(5, 6), i32(7, 8), midxs)
        assert midxs.tolist() == [[5, 7], [6, 8], [-1, -1]]
    midxs = np.zeros((2, 3), np.int32)
    fr._c_closure_172(i32(1, 2), i32(3, 4), i32(5, 6), midxs)
    assert midxs.tolist() == [[1, 3, 5], [2, 4, 6]]
    fr._c_closure_173(None, None, None)
    with pytest.raises(ValueError, match=short_message("i1")):
        fr._c_closure_173(i32(5, 6), i32(7), np.zeros((2, 2), np.int32))


def test_index_into_row_zero():
    row = np.full((2, 3), -1, np.int32)
    fr._c_closure_171(i32(4, 5, 6), row)
    assert row.tolist() == [[4, 5, 6], [-1, -1, -1]]
    column = np.full((3, 1), -1, np.int32)
    fr._c_closure_171(i32(4, 5, 6), column)                  # one column: strides alike
    assert column.ravel().tolist() == [4, 5, 6]
    with pytest.raises(ValueError, match=index_message("midx")):
        fr._c_closure_171(i32(4, 5, 6, 7), column)
    with pytest.raises(ValueError, match=index_message("midx")):
        fr._c_closure_171(i32(4, 5), np.zeros((2, 1), np.int32)[::2])


def test_positions_of_rows():
    sp = np.zeros(2, np.int64)
    fr._c_closure_44(2, 2, sp, TABLE, i64(10, 1))
    assert sp.tolist() == [12, 30]
    fr._c_closure_44(0, 2, sp, None, None)
    assert sp.tolist() == [0, 0]
    fr._c_closure_68(i32(1, 0), TABLE, 2, 2, sp, i32(10, 1))
    assert sp.tolist() == [30, 12]
    fr._c_closure_55(None, None, 2, 0, sp, None)
    assert sp.tolist() == [0, 0]


@pytest.mark.parametrize("flag,rows,written,result", [
    (False, [[1, 2], [4, 0], [0, 1]], [7, -1, -1], True),
    (False, [[1, 2], [3, 4], [0, 1]], [7, 19, 1], False),
    (False, [[1, 2], [-1, 0], [0, 1]], [7, -1, -1], True),
    (True, [[1, 2], [3, 4], [0, 1]], [-1, -1, -1], True),
    (False, np.zeros((3, 0)), [0, 0, 0], False),
])
def test_positions_in_range(flag, rows, written, result):
    sparsity = np.full(3, -1, np.int64)
    table = np.array(rows, np.int32)
    for kernel in (fr._c_closure_64, fr._c_closure_51):
        sparsity[:] = -1
        assert kernel(flag, 3, i32(4, 5), table, sparsity, i32(5, 1)) is result
        assert sparsity.tolist() == written


def test_sort_rows_by_one_axis():
    midxs = np.array([[0, 2], [1, 0], [2, 2], [3, 1]], np.int32)
    ptr, tgt = np.full(4, 9, np.int32), np.zeros(4, np.int32)
    fr._c_closure_67(i32(0, 1, 2, 3), 0, midxs, 4, 2, ptr, i32(4, 3), tgt)
    assert tgt.tolist() == [1, 3, 0, 2] and ptr.tolist() == [1, 2, 4, 4]
    # A second pass by axis 0 (a = 1) orders the rows lexicographically.
    fr._c_closure_54(tgt.copy(), 1, midxs, 4, 2, np.zeros(5, np.int32), i32(4, 3), tgt)
    assert tgt.tolist() == [0, 1, 2, 3]


def test_swap_last_axes():
    permidxs = np.full(16, -1, np.int32)
    assert fr._c_closure_59(2, 1, 3, i32(0, 1, 2, 3, 4, 5), 10, permidxs) == 16
    assert permidxs[10:].tolist() == [0, 3, 1, 4, 2, 5]
    assert fr._c_closure_59(0, 1, 3, None, 10, None) == 10


@pytest.mark.parametrize("before,after", [((0, 1, 1), (1, 0, 0)), ((1, 1, 1), (2, 0, 0)), ((0, 0, 0), (0, 0, 1))])
def test_box_step(before, after):
    ndidx = i32(*before)
    fr._c_closure_112(i32(0, 0, 0), i32(2, 2, 2), ndidx)
    assert tuple(ndidx.tolist()) == after


def test_box_step_edges():
    single = i32(7)
    fr._c_closure_112(None, None, single)
    assert single.tolist() == [8]
    with pytest.raises(TypeError):
        fr._c_closure_112(None, None, None)


def test_shape_step_keeps_positions():
    ii, st = i32(0, 0), i64(0, 0)
    seen = []
    for _ in range(3):
        fr._c_closure_108(i32(2, 3), ii, 2, st, i64(3, 1))
        seen.append((ii.tolist(), st.tolist()))
    assert seen == [([1, 0], [1, 0]), ([2, 0], [2, 0]), ([0, 1], [3, 3])]


@pytest.mark.parametrize("kernel,expected", [(111, (0, 1)), (110, (2, 3))])
def test_bisection(kernel, expected):
    values = i64(1, 3, 3, 5)
    assert getattr(fr, f"_c_closure_{kernel}")(-1, 4, 3, values) == expected
    assert getattr(fr, f"_c_closure_{kernel}")(2, 3, 3, None) == (2, 3)


def test_bisection_refuses_a_bracket_outside_the_array():
    with pytest.raises(ValueError, match=index_message("values")):
        fr._c_closure_111(-1, 9, 3, i64(1, 3, 3, 5))


def test_fill_and_range_extrema():
    st = np.zeros(4, np.int64)
    fr._c_closure_107(3, st, -7)
    assert st.tolist() == [-7, -7, -7, 0]
    res = np.zeros(4, np.int32)
    fr._c_closure_105(1, i64(9, 0, 3, 2), 4, res, i32(5, -1, 7, 2), i32(1, 2, 3, 4))
    assert res.tolist() == [2, 7, 1, 4]
    res64 = np.full(4, -9, np.int64)
    fr._c_closure_104(2, i64(9, 0, 3), 2, res64, i64(0, 0, 0, 2**40), None)
    assert res64.tolist() == [2**40, 2**40, -9, -9]
    with pytest.raises(ValueError, match=short_message("res")):
        fr._c_closure_105(0, i64(0), 1, res[:3], i32(5), i32(1))
