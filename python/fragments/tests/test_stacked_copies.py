"""Constant expressions, copies of expressions and components, range fills
and tests, value gathers and small array utilities."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, shape_message, short_message
from stacked_layout import RESULT as R, Stacks


def test_constant_expression_and_its_count():
    bfix = f64(0.0, 2.5, math.nan, -0.0)
    assert fr._c_closure_407(bfix, 0) == 2
    assert fr._c_closure_407(None, 5) == 5
    st = Stacks()
    assert fr._c_closure_410(bfix, 4, 0, R["cof"], st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"]) == 2
    assert st.ri32[1:5].tolist() == [0, 1, 2, 2] and st.ri32[0] == -7
    assert st.ri64[0:2].tolist() == [0, 0] and st.rf64[0] == 2.5 and math.isnan(st.rf64[1])
    # Appending from a running term count; a short ptrb writes nothing.
    assert fr._c_closure_410(f64(1.0, 0.0), 2, 7, 0, st.rf64, st.ri32, st.ri64, 0, 10) == 8
    assert st.ri32[11:13].tolist() == [8, 8] and st.rf64[7] == 1.0
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_410(f64(1.0, 0.0), 2, 0, 0, st.rf64, st.ri32[:2], st.ri64, 20, 0)
    assert st.ri64[20] == -7


def copy_expression(st, x, sparse, natoms, nelem, nnz, nd=1):
    fr._c_closure_402(x["cconst"], x["code"], x["codeptr"], x["cof"], sparse, natoms, nd, nelem, x["subj"], nnz,
                      x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64,
                      R["subj"], R["ptrb"], R["shape"], R["sp"], x["shape"], x["sp"], st.wf64, st.wi32, st.wi64)


def test_whole_expression_copy():
    st = Stacks()
    elements = [[(4, 1.0, [(1, 0.0)]), (5, 2.0, [(2, 3.0), (2, 1.0), (3,)])], [(6, -1.0, [])]]
    x = st.operand(elements, sp=[3, 8], programs=True, shape=[9])
    copy_expression(st, x, True, 4, 2, 3)
    got, sp = st.result(2, sparse=True)
    assert sp == [3, 8] and st.ri32[R["shape"]] == 9
    assert got == [[(4, 1.0, [(1, 0.0)]), (5, 2.0, [(2, 3.0), (2, 1.0), (3, 0.0)])], [(6, -1.0, [])]]

    st = Stacks()
    x = st.operand(elements, sp=[3, 8], programs=True, shape=[9])
    copy_expression(st, x, False, 0, 2, 3)               # no sp, no programs
    assert st.ri64[R["sp"]] == -7 and st.ri32[R["codeptr"]] == -7 and st.ri32[R["code"]] == -7
    assert st.ri32[R["ptrb"]:R["ptrb"] + 3].tolist() == [0, 2, 3]
    st = Stacks()
    x = st.operand(elements, sp=[3, 8], programs=True, shape=[9])
    copy_expression(st, x, False, 0, 0, 0, nd=0)          # one ptrb entry only
    assert st.ri32[R["ptrb"]:R["ptrb"] + 2].tolist() == [0, -7]
    with pytest.raises(ValueError, match=short_message("ri64")):
        fr._c_closure_402(0, 0, 0, x["cof"], False, 0, 0, 2, x["subj"], 3, x["ptrb"], 0, 0, 0, 0, st.rf64,
                          st.ri32, st.ri64[:2], 0, 100, 0, 0, 0, 0, st.wf64, st.wi32, st.wi64)
    assert st.ri32[100] == -7                             # checked before anything is written


@pytest.mark.parametrize("kernel,make,effect", [
    (421, lambda o: (3, o, i32(4, 5, 6, 7), 1), [-1, 4, 5, 6, -1]),
    (408, lambda o: (2, o, 3, i32(8, 9)), [-1, -1, -1, 8, 9]),
    (421, lambda o: (0, o, None, 1), [-1] * 5),
])
def test_shape_copies(kernel, make, effect):
    out = np.full(5, -1, np.int32)
    getattr(fr, f"_c_closure_{kernel}")(*make(out))
    assert out.tolist() == effect


def test_int64_copies_obey_their_flag():
    wi64 = i64(10, 11, 12, 13)
    for kernel in (405, 391):
        out = np.full(4, -1, np.int64)
        getattr(fr, f"_c_closure_{kernel}")(True, 2, out, 1, 2, wi64)
        assert out.tolist() == [-1, 12, 13, -1]
        getattr(fr, f"_c_closure_{kernel}")(False, 9, out, 0, 0, None)
        assert out.tolist() == [-1, 12, 13, -1]
    out = np.full(3, -1, np.int64)
    fr._c_closure_409(True, 2, out, 0, i64(7, 8))
    fr._c_closure_409(False, 3, out, 0, None)
    assert out.tolist() == [7, 8, -1]


def test_range_copies_and_fills():
    w32, w64, wf = i32(1, 2, 3, 4, 5), i64(10, 20, 30), f64(0.5, 1.5, 2.5)
    r32, r64, rf = np.full(6, -1, np.int32), np.full(4, -1, np.int64), np.full(4, -1.0)
    fr._c_closure_390(1, 2, 2, rf, wf)
    assert rf.tolist() == [-1, -1, 1.5, 2.5]
    fr._c_closure_389(0, 2, r64, 1, w64)                  # source first, then count
    assert r64.tolist() == [-1, 10, 20, -1]
    fr._c_closure_387(3, 1, r32, 2, w32)                  # last index first: 4 entries
    assert r32.tolist() == [-1, -1, 2, 3, 4, 5]
    fr._c_closure_387(-1, 0, r32, 0, w32)
    for name in (384, 379, 339):
        rf[:] = 7.0
        getattr(fr, f"_c_closure_{name}")(1, rf, 2)
        assert rf.tolist() == [7.0, 0.0, 0.0, 7.0]
        getattr(fr, f"_c_closure_{name}")(0, rf, 0)
    fr._c_closure_383(r32, 0, 5)
    assert r32[5] == -9999 and r32[4] == 4
    fr._c_closure_383(r32, -1, 0)
    assert r32[0] == -1
    with pytest.raises(ValueError, match=short_message("wi32")):
        fr._c_closure_387(5, 0, r32, 0, w32)
    assert r32.tolist() == [-1, -1, 2, 3, 4, -9999]


def test_expression_move():
    st = Stacks()
    st.wi64[0:3], st.wf64[0:3] = [5, 6, 7], [1.0, 2.0, 3.0]
    st.ri32[10:13], st.ri64[50:52] = [0, 1, 3], [4, 9]
    fr._c_closure_395(0, True, 2, 0, 3, 10, 0, st.rf64, st.ri32, st.ri64, 0, 8, 40, 50, st.wf64, st.wi64)
    assert st.ri64[0:3].tolist() == [5, 6, 7] and st.rf64[0:3].tolist() == [1.0, 2.0, 3.0]
    assert st.ri32[8:11].tolist() == [0, 1, 3]            # overlapping, destination first
    assert st.ri64[40:42].tolist() == [4, 9]
    fr._c_closure_395(0, False, 2, 0, 0, 10, 0, st.rf64, st.ri32, st.ri64, 0, 20, 60, 50, st.wf64, st.wi64)
    assert st.ri64[60] == -7


@pytest.mark.parametrize("kernel,args,expected", [
    (397, (0, 3, 0, i32(0, 2, 2, 7)), 5),
    (397, (9, 3, 0, i32(0, 2, 2, 7)), 9),
    (397, (4, 0, 0, None), 4),
    (393, (2, False, 12, 0, i32(3, 4)), False),
    (393, (2, True, 11, 0, i32(3, 4)), True),
    (393, (0, False, 0, 0, None), True),
    (393, (2, False, 2**31 - 1, 0, i32(65536, 65536)), True),     # 64-bit product
    (322, (1, 0, None), 1),
    (322, (5, 3, i32(2, 3, 4)), 120),
    (322, (1, 2, i32(65536, 65536)), 0),                            # 32-bit, wrapping
])
def test_range_tests_and_products(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) == expected


def test_value_gathers():
    cvals = np.zeros(3)
    fr._c_closure_335(cvals, i32(0, 0), i64(2, 0, 1), f64(10, 11, 12))
    assert cvals.tolist() == [12, 10, 0]                  # nidxs gives the count
    values2 = np.arange(6, dtype=float).reshape(2, 3)
    vals = np.zeros(2)
    fr._c_closure_334(i32(99, 3), i64(1, 5), vals, values2)
    assert vals.tolist() == [1.0, 5.0]
    with pytest.raises(ValueError, match="Division by zero in argument 'shape'"):
        fr._c_closure_334(i32(2, 0), i64(1), vals, values2)
    with pytest.raises(ValueError, match=shape_message("values2")):
        fr._c_closure_334(i32(2, 3), i64(1), vals, values2.ravel())
    flat = np.full(6, -1.0)
    fr._c_closure_333(i32(3, 2), flat, values2.T)        # logical row order of the view
    assert flat.tolist() == [0, 3, 1, 4, 2, 5]
    flat[:] = -1
    fr._c_closure_333(i32(2, 0), flat, values2)
    assert (flat == -1).all()
    fr._c_closure_336(3, flat, 2.5)
    fr._c_closure_336(-1, flat, 9.0)
    assert flat.tolist() == [2.5, 2.5, 2.5, -1, -1, -1]


def test_int32_lists_into_arrays():
    dst = np.full(5, -1, np.int32)
    fr._c_closure_332(dst, i32(7, 8), 2)
    assert dst.tolist() == [-1, -1, 7, 8, -1]
    grid = np.full((3, 4), -1, np.int32)
    fr._c_closure_338(grid, i32(1, 2, 3))
    fr._c_closure_337(grid, i32(5, 6, 7))
    assert grid.tolist() == [[5, 2, 3, -1], [6, -1, -1, -1], [7, -1, -1, -1]]
    fr._c_closure_337(grid.T, i32(8, 9))                  # the view's first column
    assert grid[0].tolist() == [8, 9, 3, -1]
    for kernel in (337, 338):
        with pytest.raises(ValueError, match=shape_message("idxs")):
            getattr(fr, f"_c_closure_{kernel}")(dst, i32(1))
    with pytest.raises(ValueError, match=short_message("idxs")):
        fr._c_closure_338(grid, i32(1, 2, 3, 4, 5))
