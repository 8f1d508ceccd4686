"""P = A E^T for a sparse or dense constant matrix A and a sparse or dense
expression E: the count pass against the fills, and the fills against a
direct computation."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32
from stacks import FILL, Stacks, decode_atoms, read_elements, result_stacks


def scaled(terms, w, code):
    return [(t[0], t[1] * w) + ((t[2] + [(2, w), (5,)],) if code else ()) for t in terms]


def strip(terms, code):
    return [t if code else t[:2] for t in terms]


# A sparse 3 x 3 matrix and a sparse E of rows of length 3 (R = 4 rows).
A = {(0, 0): 2.0, (0, 2): -1.0, (1, 1): 0.0, (2, 0): 3.0, (2, 1): 0.5}
E_SPARSE = {0: [(10, 1.0, [(1, 1.0)])], 2: [(12, 2.0, [])], 4: [],
            6: [(16, 1.5, [(2, 4.0)]), (17, -1.0, [])], 10: [(20, 1.0, [(1, 2.0)])], 11: [(21, 3.0, [])]}


def triplets(a):
    keys = sorted(a)
    return i32(*[k[0] for k in keys]), i32(*[k[1] for k in keys]), f64(*[a[k] for k in keys])


def expected_sparse_sparse(a, e, n, R, code):
    out = {}
    for i in sorted({i for i, _ in a}):
        for r in sorted({v // n for v in e}):
            cols = sorted(j for (ii, j) in a if ii == i and r * n + j in e)
            if cols:
                out[i * R + r] = [t for j in cols for t in scaled(strip(e[r * n + j], code), a[i, j], code)]
    return out


def push_sparse(e, code):
    stacks = Stacks()
    keys = sorted(e)
    op = stacks.push([strip(e[v], code) for v in keys], sp=keys)
    return stacks, op


@pytest.mark.parametrize("code", [False, True])
def test_sparse_matrix_times_sparse_expression(code):
    stacks, op = push_sparse(E_SPARSE, code)
    wi32, wi64, wf64 = stacks.arrays()
    msubi, msubj, mval = triplets(A)
    start = (5, 2, 3)                                   # atoms, elements, terms already written
    counts = fr._c_closure_473(op.codeptr, 0, 3, True, 0, len(mval), msubi, msubj, op.ncodeatom, op.nelem,
                               op.nnz, op.ptr, *start, op.sp, wi32, wi64)
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    ri32[2] = 3
    ri32[200] = 5
    nout, nterm = fr._c_closure_479(op.cof, 4, 3, start[1], len(mval), msubi, msubj, mval, op.nelem, op.nidxs,
                                    start[2], op.ptr, 50, rf64, True, ri32, ri64, 0, 0, 100, op.sp, wf64, wi32,
                                    wi64)
    natom = 5
    if code:
        natom, nterm_code = fr._c_closure_480(op.cconst, op.code, 5, op.codeptr, 3, len(mval), msubi, msubj,
                                              mval, op.nelem, start[2], op.ptr, 0, 250, 197, rf64, ri32, op.sp,
                                              wf64, wi32, wi64)
        assert nterm_code == nterm
    assert counts == (natom, nout, nterm)
    expected = expected_sparse_sparse(A, E_SPARSE, 3, 4, code)
    got = read_elements(res, nout, 0, 0, 50, code=(197, 250, 0) if code else None)[start[1]:]
    assert dict(zip(ri64[100 + start[1]:100 + nout].tolist(), got)) == expected


def test_two_entries_of_a_row_meet_a_row_of_three_columns():
    e = {15: [(1, 1.0)], 16: [(2, 1.0)], 17: [(3, 1.0)]}     # row 5 of E, columns 0, 1, 2
    stacks, op = push_sparse(e, False)
    wi32, wi64, wf64 = stacks.arrays()
    msubi, msubj, mval = triplets({(1, 0): 2.0, (1, 2): 4.0})
    res = result_stacks(100)
    res[0][0] = 0
    out = fr._c_closure_479(op.cof, 7, 3, 0, 2, msubi, msubj, mval, 3, op.nidxs, 0, op.ptr, 50, res[2], True,
                            res[0], res[1], 0, 0, 80, op.sp, wf64, wi32, wi64)
    assert out == (1, 2) and res[1][80] == 1 * 7 + 5
    assert read_elements(res, 1, 0, 0, 50) == [[(1, 2.0), (3, 4.0)]]


def test_element_without_terms_still_counts_and_no_shared_column_gives_none():
    stacks, op = push_sparse({1: [], 3: [(5, 1.0)]}, False)   # rows 0 and 1 of length 2
    wi32, wi64, wf64 = stacks.arrays()
    msubi, msubj, mval = triplets({(0, 1): 2.0})
    assert fr._c_closure_473(0, 0, 2, True, 0, 1, msubi, msubj, 0, 2, 1, op.ptr, 0, 0, 0, op.sp, wi32,
                             wi64) == (0, 2, 1)
    msubi, msubj, mval = triplets({(0, 0): 2.0})
    assert fr._c_closure_473(0, 0, 2, True, 0, 1, msubi, msubj, 0, 2, 1, op.ptr, 0, 0, 0, op.sp, wi32,
                             wi64) == (0, 0, 0)


def dense_e(C, ld, code):
    """C x ld elements, element k holding k % 3 terms."""
    return [[(100 + 10 * k + s, float(k + s), [(1, float(k))] if s else [])[:3 if code else 2]
             for s in range(k % 3)] for k in range(C * ld)]


@pytest.mark.parametrize("code", [False, True])
def test_sparse_matrix_times_dense_expression(code):
    C, ld = 2, 3
    elements = dense_e(C, ld, code)
    stacks = Stacks()
    op = stacks.push(elements)
    wi32, wi64, wf64 = stacks.arrays()
    msubi, msubj, mval = triplets(A)
    start = (4, 1, 2)
    counts = fr._c_closure_473(op.codeptr, C, ld, False, 0, len(mval), msubi, msubj, op.ncodeatom, 0, op.nnz,
                               op.ptr, *start, 0, wi32, wi64)
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    ri32[1] = 2
    ri32[198] = 4
    out = fr._c_closure_478(op.cconst, op.code, 4, op.codeptr, op.cof, C, ld, 1, len(mval), msubi, msubj, mval,
                            op.nidxs, 2, op.ptr, 0, 250, 196, 50, rf64, True, ri32, ri64, op.ncodeatom, 0, 0,
                            100, wf64, wi32, wi64)
    assert out == (counts if code else (4,) + counts[1:])
    assert counts[1] == 1 + 3 * C                        # three row groups, C elements each
    got = read_elements(res, out[1], 0, 0, 50, code=(196, 250, 0) if code else None)[1:]
    expected = {C * i + c: [t for (ii, j) in sorted(A) if ii == i
                            for t in scaled(elements[c * ld + j], A[i, j], code)]
                for i in {i for i, _ in A} for c in range(C)}
    assert dict(zip(ri64[101:100 + out[1]].tolist(), got)) == expected


def test_no_matrix_entries_leave_the_counters():
    assert fr._c_closure_473(0, 3, 2, False, 0, 0, i32(), i32(), 0, 0, 0, 0, 4, 5, 6, 0, None, None) == (4, 5, 6)
    assert fr._c_closure_473(0, 3, 2, True, 0, 0, i32(), i32(), 0, 0, 0, 0, 4, 5, 6, 0, None, None) == (4, 5, 6)


DENSE_A = np.array([[1.0, 0.0, -2.0], [0.5, 3.0, 1.0]])   # 2 x 3


@pytest.mark.parametrize("code", [False, True])
def test_dense_matrix_times_sparse_expression(code):
    stacks, op = push_sparse(E_SPARSE, code)
    wi32, wi64, wf64 = stacks.arrays()
    m, ld, n, R = 2, 3, 3, 4
    start = (7, 1, 2)
    counts = fr._c_closure_473(op.codeptr, 0, n, True, m, 0, None, None, op.ncodeatom, op.nelem, op.nnz, op.ptr,
                               *start, op.sp, wi32, wi64)
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    ri32[1] = 2
    ri32[198] = 0
    nout, nterm = start[1], start[2]
    for i in range(m):
        nout, nterm = fr._c_closure_476(op.cof, R, n, nout, i, ld, DENSE_A.ravel(), op.nelem, nterm, op.ptr, 50,
                                        rf64, True, ri32, ri64, 0, 100, op.sp, wf64, wi32, wi64)
    fr._c_closure_477(op.cconst, op.code, op.codeptr, ld, n, m, DENSE_A.ravel(), op.nelem, op.ptr, 0, 250, 198,
                      rf64, ri32, op.ncodeatom, op.sp, wf64, wi32, wi64)
    natom = ri32[198 + nterm - start[2]] if code else 0
    assert counts == (natom, nout, nterm)
    rows = sorted({v // n for v in E_SPARSE})
    assert nout - start[1] == m * len(rows)
    assert ri64[101:100 + nout].tolist() == [r + R * i for i in range(m) for r in rows]
    expected = [scaled(strip(E_SPARSE[v], code), DENSE_A[i, v % n], code)
                for i in range(m) for r in rows for v in sorted(E_SPARSE) if v // n == r]
    flat = [t for terms in expected for t in terms]
    assert rf64[52:52 + len(flat)].tolist() == [t[1] for t in flat]
    if code:
        assert [decode_atoms(ri32, rf64, ri32[198 + k], ri32[199 + k], 250, 0)
                for k in range(len(flat))] == [t[2] for t in flat]
    else:
        assert (ri32[199:] == FILL).all()


@pytest.mark.parametrize("code", [False, True])
def test_dense_matrix_times_dense_expression(code):
    C, ld, m = 2, 3, 2
    elements = dense_e(C, ld, code)
    stacks = Stacks()
    op = stacks.push(elements)
    wi32, wi64, wf64 = stacks.arrays()
    counts = fr._c_closure_473(op.codeptr, C, ld, False, m, 0, None, None, op.ncodeatom, 0, op.nnz, op.ptr,
                               0, 3, 1, 0, wi32, wi64)
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    ri32[198] = 0
    nout, nterm = 3, 1
    for i in range(m):
        s, nout, nterm = fr._c_closure_474(op.cof, C, 0, nout, i, ld, DENSE_A.ravel(), nterm, op.ptr, 50, rf64,
                                           ri32, 0, wf64, wi32)
        assert s == C * ld
    fr._c_closure_475(op.cconst, op.code, op.codeptr, C, m, ld, DENSE_A.ravel(), op.ptr, 0, 250, 198, rf64, ri32,
                      op.ncodeatom, wf64, wi32)
    assert counts == ((ri32[198 + nterm - 1] if code else 0), nout, nterm)
    assert nout == 3 + m * C
    flat = [t for i in range(m) for k in range(C * ld) for t in scaled(elements[k], DENSE_A[i, k % ld], code)]
    assert rf64[51:51 + len(flat)].tolist() == [t[1] for t in flat]
    if code:
        assert [decode_atoms(ri32, rf64, ri32[198 + k], ri32[199 + k], 250, 0)
                for k in range(len(flat))] == [t[2] for t in flat]


def test_per_row_dense_fill_uses_consecutive_elements():
    stacks = Stacks()
    op = stacks.push([[(k, 1.0)] for k in range(8)])
    wi32, _, wf64 = stacks.arrays()
    ri32, _, rf64 = result_stacks(20)
    out = fr._c_closure_474(op.cof, 2, 2, 0, 0, 3, f64(1, 2, 3), 0, op.ptr, 0, rf64, ri32, 0, wf64, wi32)
    assert out == (8, 2, 6) and ri32[1:3].tolist() == [3, 6]
    assert fr._c_closure_474(op.cof, 2, 5, 0, 0, 0, None, 0, op.ptr, 0, rf64, ri32, 0, wf64, wi32) == (5, 2, 0)


def test_code_for_all_rows_needs_code_and_rows():
    ri32 = np.full(4, FILL, np.int32)
    fr._c_closure_475(0, 0, 0, 2, 2, 2, None, 0, 0, 0, 0, None, ri32, 0, None, None)
    fr._c_closure_477(0, 0, 0, 2, 2, 0, None, 1, 0, 0, 0, 0, None, ri32, 5, 0, None, None, None)
    assert (ri32 == FILL).all()
