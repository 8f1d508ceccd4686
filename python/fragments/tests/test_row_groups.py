"""Row groups of ascending index lists: counts, group elements and the
product of a sparse variable matrix with a dense matrix."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64
from stacks import FILL

LIST = i64(-1, 0, 3, 4, 9, 11)          # at position 1: rows 0, 0, 1, 2, 2 with L = 4


@pytest.mark.parametrize("L,n,start,expected", [
    (4, 5, 1, 4),
    (4, 0, 7, 7),
    (100, 5, 0, 1),
    (1, 5, 0, 5),
    (4, 2, 0, 1),
])
def test_row_group_count(L, n, start, expected):
    assert fr._c_closure_501(L, n, start, 1, LIST) == expected


def test_row_group_elements():
    ri32, ri64 = np.full(5, FILL, np.int32), np.full(4, FILL, np.int64)
    src = i32(0, 2, 3, 5, 6, 8)
    assert fr._c_closure_504(4, 5, 0, True, ri32, ri64, 3, 0, 0, 0, 1, src, LIST) == 5
    assert ri64.tolist() == [0, 1, 2, FILL]
    assert ri32.tolist() == [FILL, 3, 5, 8, FILL]
    ri64[:] = FILL
    assert fr._c_closure_504(4, 5, 0, False, ri32, ri64, 1, 0, 0, 2, 1, src, LIST) == 3
    assert (ri64 == FILL).all() and ri32[1] == 5


def test_row_group_zero_length_is_refused():
    with pytest.raises(ValueError, match="Division by zero in argument 'L'"):
        fr._c_closure_501(0, 5, 0, 1, LIST)


def test_sparse_times_dense_example():
    # X: entries at linear indices 1 and 2 (m = 2: (0, 1) and (1, 0)), variables 40, 41.
    wi64 = i64(1, 2, 40, 41)
    ri32, ri64, rf64 = np.full(6, FILL, np.int32), np.full(20, FILL, np.int64), np.full(6, float(FILL))
    fr._c_closure_483(f64(1, 2, 3, 4), 2, 2, 2, 0, rf64, ri32, ri64, 0, 0, 10, 0, wi64, 2)
    assert ri32.tolist() == [0, 1, 2, 3, 4, FILL]
    assert ri64[10:14].tolist() == [0, 1, 2, 3]
    assert ri64[0:4].tolist() == [40, 40, 41, 41] and rf64[0:4].tolist() == [3, 4, 1, 2]


def test_sparse_times_dense_against_the_product():
    m, o = 3, 2
    d = np.arange(1.0, 7.0).reshape(m, o)
    entries = {(0, 0): 50, (0, 2): 51, (2, 1): 52, (4, 0): 53, (4, 1): 54, (4, 2): 55}
    keys = sorted(entries)
    wi64 = i64(*[r * m + c for r, c in keys], *[entries[k] for k in keys])
    ri32, ri64, rf64 = np.full(10, FILL, np.int32), np.full(60, FILL, np.int64), np.full(20, float(FILL))
    fr._c_closure_483(d.ravel(), o, len(keys), len(keys), 0, rf64, ri32, ri64, 0, 0, 40, 0, wi64, m)
    groups = fr._c_closure_501(m, len(keys), 0, 0, wi64)
    assert groups == 3 and ri32[groups * o] == len(keys) * o and ri32[groups * o + 1] == FILL
    got = {divmod(int(ri64[40 + e]), o): [(int(ri64[t]), float(rf64[t])) for t in range(ri32[e], ri32[e + 1])]
           for e in range(groups * o)}
    expected = {(r, i): [(entries[r, c], d[c, i]) for (rr, c) in keys if rr == r]
                for r in {r for r, _ in keys} for i in range(o)}
    assert got == expected


def test_sparse_times_dense_without_entries_or_columns():
    ri32 = np.full(3, FILL, np.int32)
    fr._c_closure_483(None, 2, 0, 0, 0, None, ri32, None, 0, 0, 0, 0, None, 2)
    fr._c_closure_483(None, 0, 2, 2, 0, None, ri32, None, 0, 1, 0, 0, i64(1, 2, 40, 41), 2)
    assert ri32.tolist() == [0, 0, FILL]
