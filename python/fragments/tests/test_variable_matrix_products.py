"""A matrix of variables V (dense or sparse) times a constant sparse matrix
M, through M's column sort; checked against a direct product."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64
from stacks import FILL

M = {(0, 1): 2.0, (0, 2): -1.0, (1, 0): 5.0, (2, 1): 0.5, (2, 2): 4.0, (3, 0): 1.5}   # 4 x 3


def triplets(m):
    keys = sorted(m)
    return i32(*[k[0] for k in keys]), i32(*[k[1] for k in keys]), f64(*[m[k] for k in keys])


def product(v, m, rows, cols):
    """{(r, j): [(variable, coefficient)]} of V M, V given as {(r, k): variable}."""
    out = {}
    for r in range(rows):
        for j in range(cols):
            terms = [(v[r, k], m[k, j]) for k in sorted({k for (k, c) in m if c == j}) if (r, k) in v]
            if terms:
                out[r, j] = terms
    return out


@pytest.mark.parametrize("steps", [2, 1])
def test_column_sort(steps):
    wi32 = np.full(8, FILL, np.int32)
    fr._c_closure_484(2, steps, 0, i32(1, 0, 1), 3, 3, wi32)
    assert wi32[0:6].tolist() == [0, 1, 3, 1, 0, 2]
    assert fr._c_closure_485(i32(1, 0, 1), 0, 3, 3, wi32) == 2


def test_one_column_sort_is_the_identity():
    wi32 = np.full(6, FILL, np.int32)
    fr._c_closure_484(1, 1, 0, i32(5, 3, 9), 3, 2, wi32)
    assert wi32.tolist() == [0, 3, 0, 1, 2, FILL]


def test_dense_variable_matrix_example():
    msubi, msubj, mval = triplets({(0, 1): 2.0, (1, 1): 3.0})
    wi32 = np.full(8, FILL, np.int32)
    fr._c_closure_484(2, 2, 0, msubj, 2, 3, wi32)
    ri32, ri64, rf64 = np.full(4, FILL, np.int32), np.full(30, FILL, np.int64), np.full(4, float(FILL))
    out = fr._c_closure_486(0, 0, mval, 2, msubi, msubj, 0, 2, 3, 0, rf64, ri32, ri64, 0, 0, 20, wi32,
                            i64(7, 8), 1, 2)
    assert out == (1, 2)
    assert ri32[1] == 2 and ri64[20] == 1
    assert ri64[0:2].tolist() == [7, 8] and rf64[0:2].tolist() == [2.0, 3.0]


def test_dense_variable_matrix_against_the_product():
    msubi, msubj, mval = triplets(M)
    nnz = len(mval)
    wi32 = np.full(16, FILL, np.int32)
    fr._c_closure_484(3, 3, 0, msubj, nnz, 5, wi32)
    groups = fr._c_closure_485(msubj, 0, nnz, 5, wi32)
    ri32, ri64, rf64 = np.full(12, FILL, np.int32), np.full(80, FILL, np.int64), np.full(30, float(FILL))
    ri32[0] = 0
    vrows = 2
    v = np.arange(100, 108, dtype=np.int64)           # 2 x 4, row-major
    out = fr._c_closure_486(0, 0, mval, 3, msubi, msubj, 0, nnz, 5, 0, rf64, ri32, ri64, 0, 0, 40, wi32, v,
                            vrows, 4)
    assert out == (groups * vrows, nnz * vrows)
    got = {divmod(int(ri64[40 + e]), 3): [(int(ri64[t]), float(rf64[t])) for t in range(ri32[e], ri32[e + 1])]
           for e in range(out[0])}
    assert got == product({(r, k): 100 + 4 * r + k for r in range(2) for k in range(4)}, M, 2, 3)


def sparse_product(entries, mode, L, rows, write_sp=True):
    msubi, msubj, mval = triplets(M)
    nnz = len(mval)
    keys = sorted(entries)
    wi64 = i64(*[k if mode == 1 else r * L + k for r, k in keys], *[entries[key] for key in keys])
    nv = len(keys)
    wi32 = np.full(60, FILL, np.int32)
    fr._c_closure_484(3, 3, 0, msubj, nnz, 5, wi32)
    fr._c_closure_487(20, wi32, rows)
    fr._c_closure_488(mode, nv, 20, 0, wi32, wi64, rows, i32(rows, L), 30, 45)
    count = fr._c_closure_489(3, 0, msubi, 0, 0, 5, 20, wi32, rows, 45)
    ri32, ri64, rf64 = np.full(20, FILL, np.int32), np.full(80, FILL, np.int64), np.full(40, float(FILL))
    fr._c_closure_490(mval, 3, 0, msubi, nv, 5, 20, 0, rf64, write_sp, ri32, ri64, 0, 0, 40, wi32, wi64,
                      rows, 45)
    assert ri32[count[0]] == count[1] and ri32[count[0] + 1] == FILL
    got = [[(int(ri64[t]), float(rf64[t])) for t in range(ri32[e], ri32[e + 1])] for e in range(count[0])]
    return got, ri64[40:40 + count[0]].tolist(), wi32


def test_sparse_variable_matrix():
    v = {(0, 1): 70, (0, 2): 71, (1, 0): 72, (1, 3): 73, (2, 2): 74}
    got, sp, wi32 = sparse_product(v, 2, 4, 3)
    expected = product(v, M, 3, 3)
    assert dict(zip([divmod(s, 3) for s in sp], got)) == expected
    assert wi32[20:24].tolist() == [0, 2, 4, 5]          # row starts of V


def test_vector_mode_is_one_row():
    v = {(0, 0): 60, (0, 2): 61, (0, 3): 62}
    got, sp, wi32 = sparse_product(v, 1, 99, 1)
    assert dict(zip([divmod(s, 3) for s in sp], got)) == product(v, M, 1, 3)
    assert wi32[30:33].tolist() == [0, 0, 0] and wi32[45:48].tolist() == [0, 2, 3]


def test_fill_without_linear_indices_and_pairs_without_match():
    got, sp, _ = sparse_product({(0, 1): 70, (1, 0): 72}, 2, 4, 2, write_sp=False)
    assert got == [[(70, 5.0)], [(72, 2.0)], [(72, -1.0)]]
    assert sp == [FILL] * 3
    got, _, _ = sparse_product({(1, 1): 70}, 2, 4, 2)
    assert got == [[(70, 5.0)]]


def test_row_starts_clear_and_empty_vector():
    wi32 = np.full(4, FILL, np.int32)
    fr._c_closure_487(1, wi32, -1)
    assert (wi32 == FILL).all()
    fr._c_closure_487(1, wi32, 0)
    assert wi32.tolist() == [FILL, 0, FILL, FILL]
    fr._c_closure_488(1, 0, 2, 0, wi32, None, 1, None, 0, 0)
    assert wi32.tolist() == [FILL, 0, 0, 0]
