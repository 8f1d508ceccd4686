"""Building affine expressions: pushing onto the typed arrays, constants,
scaling and outer products with constant vectors."""
import math
import struct

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, short_message

# An expression of three elements: x0 + 2 x1 + 0.5, (no terms) - 1, 3 x4 + 0.
PTRB, SUBJ, COF, BFIX = i64(0, 2, 2, 3), i64(0, 1, 4), f64(1, 2, 3), f64(0.5, -1, 0)


def push(noconst, nrows=3, size=12):
    i32_ = np.full(size, -9, np.int32)
    i64_ = np.full(size, -9, np.int64)
    f64_ = np.full(size, -9.0)
    fr._c_closure_614(BFIX, 1, COF, f64_, i32_, i64_, 2, nrows, 2, 3, PTRB, i32(3, 1), 0,
                      SUBJ, noconst)
    return i32_, i64_, f64_


def test_push_with_constants_as_last_terms():
    i32_, i64_, f64_ = push(noconst=False)
    assert i32_[:7].tolist() == [3, 1, -9, 0, 3, 4, 6]          # shape, then pointers
    assert i64_[:9].tolist() == [-9, -9, 0, 1, 0, 0, 4, 0, -9]
    assert f64_[:8].tolist() == [-9, 1, 2, 0.5, -1, 3, 0, -9]


def test_push_without_constants():
    i32_, i64_, f64_ = push(noconst=True)
    assert i32_[:7].tolist() == [3, 1, -9, 0, 2, 2, 3]
    assert i64_[:6].tolist() == [-9, -9, 0, 1, 4, -9]
    assert f64_[:5].tolist() == [-9, 1, 2, 3, -9]


def test_push_of_no_rows_still_writes_shape_and_first_pointer():
    i32_, i64_, f64_ = push(noconst=False, nrows=0)
    assert i32_[:5].tolist() == [3, 1, -9, 0, -9]
    assert (i64_ == -9).all() and (f64_ == -9).all()


def test_push_copies_coefficients_bit_for_bit_and_checks_room():
    payload = struct.unpack("<d", struct.pack("<Q", 0x7FF8_0000_0000_1234))[0]
    cof, f64_ = f64(-0.0, payload), np.zeros(3)
    fr._c_closure_614(None, 0, cof, f64_, np.zeros(2, np.int32), np.zeros(3, np.int64),
                      0, 1, 0, 0, i64(0, 2), None, 0, i64(7, 8), True)
    assert f64_[:2].tobytes() == cof.tobytes()
    i32_, i64_ = np.zeros(7, np.int32), np.zeros(5, np.int64)
    with pytest.raises(ValueError, match=short_message("i64")):
        fr._c_closure_614(BFIX, 0, COF, np.zeros(9), i32_, i64_, 2, 3, 0, 2, PTRB, i32(3, 1),
                          0, SUBJ, False)
    assert not i32_.any() and not i64_.any()


@pytest.mark.parametrize("bfix,n,flag,expected", [
    ((0.0, -0.0), 2, True, True),
    ((0.0, math.nan), 2, True, False),
    ((0.0, 1e-300), 2, True, False),
    ((0.0, 5.0), 1, True, True),
    ((0.0,), 1, False, False),
    ((), 0, True, True),
])
def test_all_constants_zero(bfix, n, flag, expected):
    assert fr._c_closure_613(f64(*bfix), n, flag) is expected


def test_scaling():
    out = np.zeros(3)
    fr._c_closure_621(out, -2.0, 2, f64(1.5, 4, 99))
    assert out.tolist() == [-3, -8, 0]
    fr._c_closure_620(out, 0.5, 3, f64(2, 4, 6))
    assert out.tolist() == [1, 2, 3]
    with pytest.raises(ValueError, match=short_message("uval")):
        fr._c_closure_620(out, 0.5, 3, f64(2, 4))


@pytest.mark.parametrize("vlen,transposed,subj,cof,inst", [
    (2, False, [0, 0, 1, 1], [2, 3, 2, 3], None),
    (2, True, [0, 1, 0, 1], [2, 2, 3, 3], None),
    (5, False, [0, 0, 1, 1], [2, 3, 2, 3], [1, 4, 6, 9]),    # sub[j] + vlen i
    (5, True, [0, 1, 0, 1], [2, 2, 3, 3], [2, 3, 8, 9]),     # j + n sub[i]
])
def test_outer_product_with_variables(vlen, transposed, subj, cof, inst):
    out = dict(cof=np.zeros(4), inst=np.full(4, -1, np.int64),
               ptrb=np.full(5, -1, np.int64), subj=np.full(4, -1, np.int64))
    fr._c_closure_598(f64(2, 3), out["cof"], vlen, out["inst"], out["ptrb"], i32(1, 4),
                      out["subj"], transposed, 2)
    assert out["subj"].tolist() == subj and out["cof"].tolist() == cof
    assert out["ptrb"].tolist() == [-1, 1, 2, 3, 4]
    assert out["inst"].tolist() == (inst if inst else [-1] * 4)


def test_outer_product_with_variables_writes_nothing_for_empty_bounds():
    fr._c_closure_598(f64(2, 3), None, 2, None, None, None, None, False, 0)
    fr._c_closure_598(None, None, 0, None, None, None, None, True, 3)


def test_outer_constants():
    bfix = np.zeros(6)
    fr._c_closure_597(f64(2, -1), bfix, f64(1, 2, 3), i64(0, 1, 2))
    assert bfix.tolist() == [2, 4, 6, -1, -2, -3]
    fr._c_closure_597(f64(2, -1), None, f64(1, 2, 3), i64(0, 1, 2))


def test_outer_row_positions_in_place():
    einst, ptrb = i64(0, 2), i64(5, -1, -1)
    assert fr._c_closure_596(10, einst, i64(0, 2, 5), 1, 0, ptrb, i32(9, 3)) == 2
    assert einst.tolist() == [3, 23] and ptrb.tolist() == [5, 7, 10]
    assert fr._c_closure_596(10, None, None, 1, 4, None, None) == 4    # ne = 0, sub not read


def test_outer_row_positions_that_do_not_fit_are_refused():
    einst, ptrb = i64(0, 2), np.zeros(8, np.int64)
    with pytest.raises(ValueError, match=short_message("einst")):
        fr._c_closure_596(10, einst, i64(0, 2, 5), 1, 3, ptrb, i32(9, 3))
    assert einst.tolist() == [0, 2] and not ptrb.any()


def test_scaled_row():
    cof = np.zeros(5)
    fr._c_closure_595(f64(1, -2), cof, f64(1, 2, 3), 3, 1, 2)
    assert cof.tolist() == [0, 0, -2, -4, -6]
    fr._c_closure_595(None, None, None, 0, 7, 9)


def outer_expression(bfix):
    # Operand: element 0 = 2 x1 + 3 x2 + 1, element 1 = (no terms) + 4.
    out = dict(cof=np.zeros(3), einst=i64(0, 2), ptrb=i64(0, -1, -1),
               subj=np.full(3, -1, np.int64))
    fr._c_closure_594(f64(-1), bfix, out["cof"], 4, f64(1, 4), f64(2, 3), out["einst"],
                      i64(0, 2, 2), i64(1, 2), out["ptrb"], i32(1), out["subj"])
    return out


def test_outer_expression_with_one_constant_entry():
    bfix = np.zeros(2)
    out = outer_expression(bfix)
    assert out["einst"].tolist() == [1, 9]                 # 4 einst + sub[0]
    assert out["ptrb"].tolist() == [0, 2, 2]
    assert out["subj"].tolist() == [1, 2, -1] and out["cof"].tolist() == [-2, -3, 0]
    assert bfix.tolist() == [-1, -4]
    assert outer_expression(None)["einst"].tolist() == [1, 9]


def test_outer_expression_with_longer_vector_is_refused():
    einst, cof = i64(0, 2), np.zeros(8)
    with pytest.raises(ValueError, match=short_message("einst")):
        fr._c_closure_594(f64(1, 2), np.zeros(4), cof, 4, f64(1, 4), f64(2, 3), einst,
                          i64(0, 2, 2), i64(1, 2), np.zeros(5, np.int64), i32(0, 3),
                          np.zeros(8, np.int64))
    assert einst.tolist() == [0, 2] and not cof.any()
