"""A constant sparse matrix M times a matrix of variables V (dense or
sparse), counted and filled, checked against a direct product."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64
from stacks import FILL

M = {(0, 1): 2.0, (0, 3): -1.0, (2, 0): 5.0, (2, 1): 0.5, (3, 3): 4.0}   # 4 x 4


def triplets(m):
    keys = sorted(m)
    return i32(*[k[0] for k in keys]), i32(*[k[1] for k in keys]), f64(*[m[k] for k in keys])


def product(m, v, rows, cols):
    """{(i, c): [(variable, coefficient)]} of M V, V given as {(k, c): variable}."""
    out = {}
    for i in range(rows):
        for c in range(cols):
            terms = [(v[k, c], m[i, k]) for k in sorted({k for (r, k) in m if r == i}) if (k, c) in v]
            if terms:
                out[i, c] = terms
    return out


def read_sparse(ri32, ri64, rf64, count, n):
    out = {}
    for e in range(count):
        index = int(ri64[40 + e])
        out[divmod(index, n)] = [(int(ri64[ri32[e] + t]), float(rf64[ri32[e] + t]))
                                 for t in range(ri32[e + 1] - ri32[e])]
    return out


def test_dense_variable_matrix():
    msubi, msubj, mval = triplets({(0, 1): 2.0, (2, 0): 5.0})
    assert fr._c_closure_492(2, msubi, 0, 99, 2) == (4, 4)
    ri32, ri64, rf64 = np.full(6, FILL, np.int32), np.full(60, FILL, np.int64), np.full(10, float(FILL))
    fr._c_closure_494(mval, 2, msubi, msubj, 1, 0, rf64, ri32, ri64, 0, 0, 40, 2, i64(-1, 10, 11, 12, 13))
    assert ri32.tolist() == [0, 1, 2, 3, 4, FILL]
    assert ri64[40:45].tolist() == [0, 1, 4, 5, FILL]
    assert ri64[0:5].tolist() == [12, 13, 10, 11, FILL]
    assert rf64[0:5].tolist() == [2, 2, 5, 5, FILL]


@pytest.mark.parametrize("args,expected", [
    ((3, i32(0, 0, 3), 2, 0, 2), (8, 6)),           # start counts row groups already seen
    ((0, None, 3, 0, 2), (6, 0)),
    ((5, i32(0, 1, 1, 2, 2), 0, 7, 1), (3, 5)),
])
def test_dense_count(args, expected):
    assert fr._c_closure_492(*args) == expected


def test_dense_fill_against_the_product():
    msubi, msubj, mval = triplets(M)
    v = np.arange(100, 112, dtype=np.int64)          # 4 x 3, row-major
    elements, terms = fr._c_closure_492(len(mval), msubi, 0, 0, 3)
    ri32, ri64, rf64 = np.full(20, FILL, np.int32), np.full(80, FILL, np.int64), np.full(40, float(FILL))
    fr._c_closure_494(mval, len(mval), msubi, msubj, 0, 0, rf64, ri32, ri64, 0, 0, 40, 3, v)
    assert ri32[elements] == terms and ri32[elements + 1] == FILL
    dense_v = {(k, c): 100 + 3 * k + c for k in range(4) for c in range(3)}
    assert read_sparse(ri32, ri64, rf64, elements, 3) == product(M, dense_v, 4, 3)


def sparse_v(entries, mode, L, n, rows=4):
    """Runs the count and fill for V = {(k, c): variable} (vector mode: {(k, 0): variable})."""
    msubi, msubj, mval = triplets(M)
    keys = sorted(entries)
    index = [k if mode == 1 else k * L + c for k, c in keys]
    xi64 = i64(*index, *[entries[key] for key in keys])
    nv = len(keys)
    xi32 = np.full(60, FILL, np.int32)
    count = fr._c_closure_491(rows, 0, msubi, msubj, mode, nv, 10, 30, 0, 0, 0, L, xi32, xi64, 40, 50)
    ri32, ri64, rf64 = np.full(30, FILL, np.int32), np.full(80, FILL, np.int64), np.full(40, float(FILL))
    fr._c_closure_493(mval, rows, 0, msubj, nv, 10, 30, 0, rf64, ri32, ri64, 0, 0, 40, n, xi32, xi64, 40)
    assert ri32[count[0]] == count[1] and ri32[count[0] + 1] == FILL
    return read_sparse(ri32, ri64, rf64, count[0], n), xi32


def test_sparse_variable_matrix():
    v = {(0, 0): 70, (1, 2): 71, (1, 0): 72, (3, 1): 73, (3, 2): 74, (2, 1): 75}
    got, xi32 = sparse_v(v, 2, 3, 3)
    assert got == product(M, v, 4, 3)
    assert xi32[0:5].tolist() == [0, 2, 2, 4, 5]                 # row starts of M
    assert xi32[30:34].tolist() == [0, 2, 4, 6]                  # column starts of V


def test_vector_mode_has_one_column():
    v = {(0, 0): 80, (1, 0): 81, (3, 0): 83}
    got, _ = sparse_v(v, 1, 1, 1)
    assert got == product(M, v, 4, 1)
    assert sorted(got) == [(0, 0), (2, 0), (3, 0)]              # linear indices are the rows of M


def test_pairs_without_a_shared_index_give_no_element():
    got, _ = sparse_v({(2, 2): 90}, 2, 3, 3)
    assert got == {}


def test_zero_row_length_is_refused():
    msubi, msubj, _ = triplets(M)
    with pytest.raises(ValueError, match="Division by zero in argument 'L'"):
        fr._c_closure_491(4, 0, msubi, msubj, 2, 1, 10, 30, 0, 0, 0, 0, np.zeros(60, np.int32), i64(4, 9), 40, 50)
