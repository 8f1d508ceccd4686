"""Element maps of conic constraints and semidefinite variables, gathers of
solution values, expressions on the result stacks and cleared ranges."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, short_message


def test_constraint_element_maps():
    accid, afe, ofs = (np.full(23, -1, np.int32) for _ in range(3))
    scale = np.zeros(23)
    fr._c_closure_4(i32(7, 9), accid, afe, ofs, scale, i32(10, 11, 12, 20, 21, 22),
                    i32(1, 2, 3, 4, 5, 6), 3, 2)
    assert accid[[10, 11, 12, 20, 21, 22]].tolist() == [7, 7, 7, 9, 9, 9]
    assert ofs[[10, 11, 12, 20, 21, 22]].tolist() == [0, 1, 2, 0, 1, 2]
    assert afe[[10, 11, 12, 20, 21, 22]].tolist() == [1, 2, 3, 4, 5, 6]
    assert scale.sum() == 6.0 and scale[10] == 1.0
    fr._c_closure_4(None, None, None, None, None, None, None, 0, 2)     # d = 0: nothing
    with pytest.raises(ValueError, match=index_message("acon_elm_accid")):
        fr._c_closure_4(i32(7), accid, afe, ofs, scale, i32(30), i32(1), 1, 1)


def test_held_variables():
    idx, ofs = np.full(6, -9, np.int32), np.full(6, -9, np.int32)
    fr._c_closure_9(i32(4, 5, 6), 2, 5, i32(1, 2, 3, 4, 5), idx, ofs)
    assert idx.tolist() == [-9, 4, 4, 5, 5, 6] and ofs.tolist() == [-9, 0, 1, 0, 1, 0]
    fr._c_closure_10(2, i32(2, 5), idx)
    assert idx.tolist() == [-9, 4, -1, 5, 5, -1] and ofs.tolist() == [-9, 0, 1, 0, 1, 0]
    with pytest.raises(ValueError, match="Division by zero in argument 'd'"):
        fr._c_closure_9(i32(4), 0, 1, i32(1), idx, ofs)
    assert fr._c_closure_3(i32(1, 3), 4) == 4
    assert fr._c_closure_3(i32(6, -2, 9), 4) == 9
    assert fr._c_closure_3(None, -1) == -1


def test_assembled_rows():
    afe, b = np.full(9, -1, np.int32), np.full(9, -1.0)
    fr._c_closure_1(afe, b, i32(0, 0, 30, 31), 2, 5, f64(1.0, 2.0), 2, f64(3.0, 4.0))
    assert afe[5:].tolist() == [30, 31, 30, 31] and b[5:].tolist() == [1.0, 2.0, 3.0, 4.0]
    fr._c_closure_2(afe, b, i32(40, 41), 0, 0, f64(7.0, 8.0), 2)
    assert afe[:2].tolist() == [40, 41] and b[:2].tolist() == [7.0, 8.0]
    with pytest.raises(ValueError, match=short_message("accb")):
        fr._c_closure_1(afe, b[:8], i32(0, 0, 30, 31), 2, 5, f64(1.0, 2.0), 2, f64(3.0, 4.0))


XX = f64(9.0, 1.5, 0.0, -2.5, 7.0, 5.5)
BARX = f64(10.0, 11.0, 12.0)


def test_primal_gathers():
    res = np.full(6, -1.0)
    fr._c_closure_17(3, i64(0, 3, -2), 1, res, XX)
    assert res.tolist() == [-1.0, 0.0, -2.5, 0.0, -1.0, -1.0]
    fr._c_closure_19(BARX, 3, i64(0, 3, -2), 3, res, XX)
    assert res[3:].tolist() == [0.0, -2.5, 11.0]
    fr._c_closure_18(4, i64(2, 3, 0, -1), 0, res, XX)
    assert res[:4].tolist() == [-0.0, 2.5, 0.0, 0.0]
    assert [math.copysign(1, x) for x in res[:4]] == [-1, 1, 1, 1]
    with pytest.raises(ValueError, match=short_message("res")):
        fr._c_closure_17(3, i64(0, 3, -2), 4, res, XX)


def test_dual_gathers():
    accptr, accy = i32(0, 0, 10), np.arange(20, dtype=np.float64)
    var_idx, var_ofs = np.full(6, -1, np.int32), np.zeros(6, np.int32)
    var_idx[5], var_ofs[5] = 2, 1
    res = np.zeros(4)
    fr._c_closure_20(accptr, accy, f64(0.5, 0.25), 4, i64(5, 4, 0, -2), 0, res, var_idx, var_ofs, XX)
    assert res.tolist() == [11.0, 7.0, 0.0, 0.25]
    # A variable held by no constraint reads neither accptr nor accy.
    fr._c_closure_20(None, None, None, 1, i64(4), 0, res, var_idx, var_ofs, XX)
    accid, ofs, scale = i32(2), i32(1), f64(2.0)
    fr._c_closure_16(i32(0, 0, 4), accy, accid, ofs, scale, 2, i32(-1, 0), 0, res, f64(3.5))
    assert res[:2].tolist() == [10.0, 3.5]
    fr._c_closure_15(i32(0, 0, 4), accy + 1, accid, ofs, scale, 1, i32(-1), 2, res, None)
    assert res[2] == 12.0
    slc, suc, y = f64(1, 2), f64(0.5, 3), np.zeros(2)
    fr._c_closure_24(2, slc, suc, y)
    assert y.tolist() == [0.5, -1.0]
    fr._c_closure_23(2, slc, suc, y[::-1])
    assert y.tolist() == [-1.0, 0.5]


def test_semidefinite_element_block():
    barj, bari, barjj = (np.full(16, -1, np.int32) for _ in range(3))
    dims = np.full(8, -1, np.int32)
    native = np.full(6, -1, np.int64)
    fr._c_closure_8(barj, bari, barjj, i32(9, 10), dims, 1, 2, 4, native, 2)
    assert native.tolist() == [10, 11, 12, 13, 14, 15]
    assert barj[10:].tolist() == [4, 4, 4, 5, 5, 5]
    assert bari[10:].tolist() == [0, 1, 1, 0, 1, 1] and barjj[10:].tolist() == [0, 0, 1, 0, 0, 1]
    assert dims[4:6].tolist() == [2, 2]
    fr._c_closure_8(None, None, None, i32(0), dims, 0, 0, 1, None, 3)
    assert dims[1:4].tolist() == [0, 0, 0]
    fr._c_closure_8(None, None, None, None, None, 0, 2, 0, None, 0)
    with pytest.raises(ValueError, match=short_message("nativeidxs")):
        fr._c_closure_8(barj, bari, barjj, i32(0), dims, 0, 2, 0, native[:2], 1)
    barvaridxs = np.zeros(3, np.int32)
    fr._c_closure_7(barvaridxs, 5, 3)
    assert barvaridxs.tolist() == [5, 6, 7]


def test_base_variable_rows_and_shapes_on_the_stacks():
    ri32, ri64, rf64 = np.full(6, -1, np.int32), np.full(8, -1, np.int64), np.full(4, -1.0)
    fr._c_closure_146(i64(20, 21, 22), 1, True, 0, 3, 2, rf64, ri32, ri64, 5, i64(7, 8, 9))
    assert ri32.tolist() == [-1, -1, 0, 1, 2, 3]
    assert ri64.tolist() == [20, 21, 22, -1, -1, 7, 8, 9]
    assert rf64.tolist() == [-1.0, 1.0, 1.0, 1.0]
    fr._c_closure_146(i64(30, 31), 0, True, 0, 2, 0, rf64, ri32, ri64, 1, i64(5, 6))
    assert ri64[:3].tolist() == [30, 5, 6]                     # sparsity wins the overlap
    fr._c_closure_146(None, 0, False, 0, 0, 4, None, ri32, None, 0, None)
    assert ri32[4] == 0
    fr._c_closure_146(None, 0, False, 0, -1, 0, None, None, None, 0, None)
    fr._c_closure_145(2, ri32, i32(6, 7), 1)
    assert ri32[1:3].tolist() == [6, 7]


def test_parameter_rows_on_the_stacks():
    ri32, ri64, rf64 = np.full(16, -1, np.int32), np.full(6, -1, np.int64), np.full(6, -1.0)
    fr._c_closure_319(False, 2, 2, i32(7, 9), 0, 10, 6, 2, rf64, ri32, ri64, 0, 0, 3, 4, i32(3, 5), None)
    assert ri32[0:3].tolist() == [0, 1, 2] and ri32[6:9].tolist() == [0, 1, 2]
    assert ri32[10:12].tolist() == [1, 1] and ri32[3:5].tolist() == [3, 5]
    assert rf64[:4].tolist() == [7.0, 9.0, 0.0, 0.0] and ri64[:2].tolist() == [0, 0]
    assert ri64[4] == -1
    fr._c_closure_319(True, 0, 2, i32(7, 9), 0, 10, 6, 2, rf64, ri32, ri64, 0, 0, 3, 4, None, i64(40, 41))
    assert ri64[4:].tolist() == [40, 41]
    ri32[:] = -1
    fr._c_closure_319(True, 1, 0, None, 0, 0, 0, 0, None, ri32, None, 0, 5, 0, 0, i32(8), None)
    assert ri32[0] == 8 and ri32[5] == 0 and (ri32 == -1).sum() == 14


@pytest.mark.parametrize("name,arrays,returns", [(133, 4, False), (132, 4, True), (131, 3, False), (130, 4, True)])
def test_clear_ranges(name, arrays, returns):
    data = [np.array([1.0, -0.0, math.nan, 2.0, 3.0]) for _ in range(arrays)]
    args = [4, data[0], 1] + data[1:]
    result = getattr(fr, f"_c_closure_{name}")(*args)
    assert result == (4 if returns else None)
    for a in data:
        assert a[0] == 1.0 and a[4] == 3.0
        assert a[1:4].tobytes() == bytes(24)                   # +0.0, all bits zero
    args = [2, data[0], 5] + data[1:]
    assert getattr(fr, f"_c_closure_{name}")(*args) == (2 if returns else None)
    with pytest.raises(ValueError, match=short_message("slc" if name > 131 else "slx")):
        getattr(fr, f"_c_closure_{name}")(*([9, data[0], 1] + data[1:]))
