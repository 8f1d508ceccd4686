"""Flat segments, constraint lists, coefficient runs, and stacked rows turned
into sparse rows and semidefinite matrix terms."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, short_message

# One semidefinite variable 7 of dimension 2: elements 0, 1, 2 are (0, 0),
# (1, 0), (1, 1); element 3 belongs to variable 8.
BARJ, BARI, BARJJ = i32(7, 7, 7, 8), i32(0, 1, 1, 0), i32(0, 0, 1, 0)
BARDIM = np.zeros(9, np.int32)
BARDIM[7], BARDIM[8] = 2, 1


def test_flat_segment():
    codes = i64(99, -1, 0, 5, -3)
    assert fr._c_closure_46(10, 1, 4, 20, codes) == (12, 22)
    assert fr._c_closure_46(10, 1, 0, 20, None) == (10, 20)
    subj, cof = np.full(3, -1, np.int32), np.full(3, -1.0)
    fr._c_closure_47(cof, 0, 0, 3, f64(1.5, 2.5, 0.0), i64(3, -1, 0), subj)
    assert subj.tolist() == [3, 0, -1] and cof.tolist() == [1.5, 0.0, -1.0]
    out = [np.zeros(3, np.int32) for _ in range(3)] + [np.zeros(3)]
    fr._c_closure_48(BARJ, BARI, BARJJ, 1, 0, 3, f64(0, 4.0, 4.0, -0.0), i64(-1, -2, -3), *out)
    assert [a.tolist() for a in out[:3]] == [[7, 7, 7], [0, 1, 1], [0, 0, 1]]
    assert out[3].tolist() == [4.0, 2.0, 0.0] and math.copysign(1, out[3][2]) < 0
    with pytest.raises(ValueError, match=short_message("val")):
        fr._c_closure_48(BARJ, BARI, BARJJ, 0, 0, 3, f64(1, 1, 1), i64(-1, -2, -3), *out[:3], np.zeros(2))


def test_constraint_lists():
    conidxs = i32(3, -1, 0, -5)
    crow, lrow = np.full(2, -1, np.int32), np.full(2, -1, np.int32)
    assert fr._c_closure_39(0, conidxs, crow, 0, lrow, 4) == (2, 2)
    assert crow.tolist() == [0, 4] and lrow.tolist() == [3, 0]
    assert fr._c_closure_31(conidxs, 4, 10) == 12
    assert fr._c_closure_26(conidxs, 2, 10) == 11
    assert fr._c_closure_34(0, i32(-1, 2), 0, 2, 0, i32(0, 3, 5)) == (3, 2)
    wi32 = np.zeros(13, np.int32)
    wi32[:2], wi32[10:13] = (0, 2), (0, 4, 9)
    assert fr._c_closure_36(0, 10, i32(4), 0, 1, 0, wi32) == (0, 9)
    xi32 = np.full(3, -1, np.int32)
    assert fr._c_closure_38(7, 0, 0, 0, 1, 3, i32(0, 2, 5, 9), xi32) == (14, 2)
    assert xi32.tolist() == [-1, 10, 14]
    assert fr._c_closure_29(0, 7, 0, 0, 3, 3, None, None) == (7, 0)
    crow, lrow, xi32 = np.full(2, -1, np.int32), np.full(1, -1, np.int32), np.full(12, -1, np.int32)
    assert fr._c_closure_35(0, 0, i32(-1, 2, -3), 0, crow, 0, 0, 10, lrow, 3, 0, i32(0, 2, 3, 7), xi32) == (2, 6, 1, 1)
    assert crow.tolist() == [0, 2] and lrow.tolist() == [2]
    assert (xi32[1], xi32[2], xi32[11]) == (2, 6, 1)
    with pytest.raises(ValueError, match=index_message("crowidx")):
        fr._c_closure_39(1, conidxs, crow, 0, np.zeros(2, np.int32), 4)


# Work-stack rows: row 0 = (1: 0.5), (5: 1.5), (9: 2.5); row 1 empty;
# row 2 = (2: 7.0), (9: 8.0).
W32, W64, WF = i32(0, 3, 3, 5), i64(1, 5, 9, 2, 9), f64(0.5, 1.5, 2.5, 7.0, 8.0)


def test_dense_runs():
    cof = np.full(12, -1.0)
    assert fr._c_closure_32(cof, 0, 3, 0, 1, 0, i32(2, 5, 9), WF, W32, W64) == 10
    assert cof.tolist() == [-1, -1.0, 1.5, 2.5, -1, -1, -1, 7.0, -1, 8.0, -1, -1]
    cof2 = np.full(12, -1.0)
    assert fr._c_closure_41(cof2, 0, 1, 3, 0, 0, i32(2, 5, 9), WF, W32, W64) == 10
    assert cof2.tolist() == cof.tolist()
    assert fr._c_closure_32(None, 0, 3, 0, 4, 0, None, None, None, None) == 4
    with pytest.raises(ValueError, match=short_message("cof")):
        fr._c_closure_32(np.zeros(9), 0, 3, 0, 1, 0, i32(2, 5, 9), WF, W32, W64)


def test_dense_runs_by_kind():
    ccof, lcof = np.full(4, -1.0), np.full(4, -1.0)
    csubi, lsubi = np.full(4, -1, np.int32), np.full(4, -1, np.int32)
    result = fr._c_closure_33(ccof, 0, 0, i32(-3, 4, 6), csubi, lcof, 0, lsubi, 3, 0, 0, i32(5, 9),
                              WF, W32, W64)
    assert result == (2, 4)
    assert ccof.tolist() == [1.5, 2.5, -1, -1] and csubi.tolist() == [2, 2, -1, -1]
    assert lcof.tolist() == [-1, -1, -1, 8.0] and lsubi.tolist() == [4, 4, 6, 6]


def rows_block(codes_per_row, coefs_per_row):
    ptr = np.cumsum([0] + [len(r) for r in codes_per_row]).astype(np.int32)
    codes = np.array([c for r in codes_per_row for c in r], np.int64)
    coefs = np.array([x for r in coefs_per_row for x in r], np.float64)
    return ptr, codes, coefs


# Row 0: elements 2, 1 of variable 7 (one term), then scalars 4 and 7.
# Row 1: elements of 7, 8, 7 (three terms), a negative code after a scalar.
# Row 2: empty.  Row 3: codes -1, 0, 0, 3, 8 with a zero and a NaN coefficient.
CODES = [[-3, -2, 4, 7], [-1, -4, -2, 5, -3], [], [-1, 0, 0, 3, 8]]
COEFS = [[1.0, 2.0, 3.0, 0.0], [1.0, 2.0, 3.0, math.nan, 4.0], [], [5.0, 1.5, 2.5, 0.0, 6.0]]


@pytest.mark.parametrize("variant", ["x", "y"])
def test_stacked_rows_count_then_fill(variant):
    ri32, ri64, rf64 = rows_block(CODES, COEFS)
    n = len(CODES)
    if variant == "x":
        a, b, c = fr._c_closure_78(1, BARJ, 0, 2, n, 0, 0, rf64, ri32, ri64, 3)
    else:
        a, b, c = fr._c_closure_75(1, BARJ, 2, n, 0, 0, ri32, ri64, 3)
    assert (a, c) == (1 + 5, 3 + 6)
    # Count b exactly what the scalar rows write.
    nkept = b - 2
    subj, cof = np.full(nkept, -1, np.int32), np.full(nkept, -1.0)
    if variant == "x":
        ptrb = np.zeros(n + 1, np.int64)
        fr._c_closure_79(cof, 0, n, 0, 0, ptrb, rf64, ri32, ri64, subj)
        assert subj.tolist() == [4, 5, 0, 0, 8]
        assert cof[0] == 3.0 and math.isnan(cof[1]) and cof[2:].tolist() == [1.5, 2.5, 6.0]
    else:
        ptrb = np.zeros(n + 1, np.int32)
        bfix = f64(0, 0, 0, 10.0)
        fr._c_closure_76(bfix, cof, 0, n, 0, 0, ptrb, rf64, ri32, ri64, subj)
        assert subj.tolist() == [4, 7, 5, 3, 8]
        assert bfix.tolist() == [0, 0, 0, 14.0]
        assert cof[:2].tolist() == [3.0, 0.0] and cof[3:].tolist() == [0.0, 6.0]
    assert ptrb[-1] == nkept and (np.diff(ptrb) >= 0).all()
    # Matrix terms: sized by a - 1 terms and c - 3 triplets.
    terms, trip = a - 1, c - 3
    ptr = np.zeros(n + 1, np.int64 if variant == "x" else np.int32)
    out = dict(barsubj=np.zeros(terms, np.int32), matcof=np.zeros(trip), matdim=np.zeros(terms, np.int32),
               matnnz=np.zeros(terms, np.int64), matsubi=np.zeros(trip, np.int32),
               matsubj=np.zeros(trip, np.int32))
    kernel = fr._c_closure_80 if variant == "x" else fr._c_closure_77
    assert kernel(0, 0, out["barsubj"], BARJ, BARI, BARJJ, BARDIM, 0, out["matcof"], out["matdim"],
                  out["matnnz"], out["matsubi"], out["matsubj"], 0, n, ptr, 0, rf64, ri32, ri64) == (trip, terms)
    assert out["barsubj"].tolist() == [7, 7, 8, 7, 7]
    assert out["matdim"].tolist() == [2, 2, 1, 2, 2]
    assert out["matnnz"].tolist() == [2, 1, 1, 1, 1]
    assert out["matsubi"].tolist() == [1, 1, 0, 0, 1, 0]
    assert out["matsubj"].tolist() == [1, 0, 0, 0, 0, 0]
    assert out["matcof"].tolist() == [1.0, 1.0, 1.0, 2.0, 1.5, 5.0]
    assert ptr.tolist() == [0, 1, 4, 4, 5]


def test_stacked_rows_with_no_rows_and_short_outputs():
    assert fr._c_closure_75(1, None, 2, 0, 0, 0, None, None, 3) == (1, 2, 3)
    assert fr._c_closure_80(4, 5, *[None] * 5, 0, *[None] * 5, 0, 0, None, 0, None, None, None) == (4, 5)
    ri32, ri64, rf64 = rows_block(CODES, COEFS)
    with pytest.raises(ValueError, match=short_message("ptrb")):
        fr._c_closure_79(np.zeros(9), 0, 4, 0, 0, np.zeros(4, np.int64), rf64, ri32, ri64, np.zeros(9, np.int32))
    with pytest.raises(ValueError, match=index_message("barvar_block_elm_barj")):
        fr._c_closure_75(0, BARJ[:2], 0, 4, 0, 0, ri32, ri64, 0)
