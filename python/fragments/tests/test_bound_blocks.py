"""Weight pairs, flattened matrices, dense scatters, merged triplet lists and
domain bound scatters."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, index_message, short_message


def test_weight_pairs_and_flattening():
    a = np.full(4, -1.0)
    fr._c_closure_294(a, f64(0.25, 1.0), 2)
    assert a.tolist() == [0.25, 0.75, 1.0, 0.0]
    a = np.full(12, -1.0)
    alphas = np.arange(6, dtype=np.float64).reshape(2, 3)
    assert fr._c_closure_293(a, np.asfortranarray(alphas), 5, 2, 3) == 11
    assert a[5:11].tolist() == [0, 1, 2, 3, 4, 5] and a[11] == -1
    assert fr._c_closure_291(None, None, 5, 2, 0) == 5
    lval, uval = np.zeros(4), np.zeros(4)
    assert fr._c_closure_288(2, 2, 0, alphas[:, :2], lval, -alphas[:, 1:], uval) == 4
    assert lval.tolist() == [0, 1, 3, 4] and uval.tolist() == [-1, -2, -4, -5]
    with pytest.raises(ValueError, match=short_message("alphas")):
        fr._c_closure_293(a, alphas, 0, 3, 3)


def test_pairs_and_dense_scatter():
    inst = np.full((3, 2), -1, np.int32)
    fr._c_closure_289(inst, i32(1, 2), i32(3, 4))
    assert inst.tolist() == [[1, 3], [2, 4], [-1, -1]]
    uval, lval = np.zeros(6), np.zeros(6)
    fr._c_closure_287(3, i32(1, 0, 1), i32(2, 0, 2), uval, f64(5.0, 6.0, 7.0))
    fr._c_closure_286(3, lval, i32(1, 0, 1), i32(2, 0, 2), f64(5.0, 6.0, 7.0))
    assert uval.tolist() == lval.tolist() == [6.0, 0, 0, 0, 0, 7.0]
    with pytest.raises(ValueError, match=index_message("uval")):
        fr._c_closure_287(3, i32(2), i32(0), uval, f64(1.0))


def triplets(*entries):
    if not entries:
        return None, None, None
    i, j, v = zip(*entries)
    return i32(*i), i32(*j), f64(*v)


@pytest.mark.parametrize("lower,upper,expected", [
    ([(0, 1, 1.0), (2, 0, 2.0)], [(0, 1, 3.0), (1, 5, 4.0)],
     [(0, 1, 1.0, 3.0), (1, 5, 0.0, 4.0), (2, 0, 2.0, 0.0)]),
    ([(1, 1, 2.0)], [(0, 5, 3.0), (1, 1, 4.0)], [(0, 5, 0.0, 3.0), (1, 1, 2.0, 4.0)]),
    ([(1, 9, 1.0)], [(2, 0, 2.0)], [(1, 9, 1.0, 0.0), (2, 0, 0.0, 2.0)]),
    ([], [(0, 5, 3.0), (1, 1, 4.0)], [(0, 5, 0.0, 3.0), (1, 1, 0.0, 4.0)]),
    ([(0, 5, 3.0)], [], [(0, 5, 3.0, 0.0)]),
    ([], [], []),
])
def test_merge_lower_and_upper_triplets(lower, upper, expected):
    li, lj, lv = triplets(*lower)
    ui, uj, uv = triplets(*upper)
    count = fr._c_closure_284(li, lj, 10, ui, uj) - 10
    assert count == len(expected)
    inst, lbv, ubv = np.full((count, 2), -1, np.int32), np.full(count, -1.0), np.full(count, -1.0)
    fr._c_closure_285(inst, lbv, li, lj, lv, ubv, ui, uj, uv)
    got = [(r[0], r[1], lo, up) for r, lo, up in zip(inst.tolist(), lbv.tolist(), ubv.tolist())]
    assert got == expected


def test_domain_scatter_with_strides():
    b = np.zeros(12)
    domsp = np.array([[1, 2], [2, 1], [1, 2]], np.int32)
    fr._c_closure_100(b, f64(1.0, 2.0, 3.0), domsp, 2, i32(4, 1))
    assert b[6] == 3.0 and b[9] == 2.0 and b.sum() == 5.0
    b[:] = 0
    fr._c_closure_100(b, f64(1.0, 2.0, 3.0), domsp, 0, None)
    assert b.tolist() == [3.0] + [0.0] * 11
    fr._c_closure_100(b, None, None, 2, None)
    with pytest.raises(ValueError, match=short_message("dombnd")):
        fr._c_closure_100(b, f64(1.0), domsp, 2, i32(4, 1))


@pytest.mark.parametrize("skip,broadcast,sparse,expected_l", [
    (True, True, True, [-1.0, -1.0, -1.0]),      # broadcast wins over skip and domsp
    (True, False, True, [9.0, 9.0, 9.0]),        # skipped
    (False, False, False, [-1.0, 7.0, 5.0]),     # dense
])
def test_domain_bound_cases(skip, broadcast, sparse, expected_l):
    bl, bu = np.full(3, 9.0), np.full(3, 9.0)
    domsp = np.zeros((1, 2), np.int32) if sparse else None
    fr._c_closure_82(bl, bu, skip, f64(-1.0, 7.0, 5.0), broadcast, domsp, f64(2.0, 8.0, 6.0), 2, 3, None, 0)
    assert bl.tolist() == expected_l


def test_domain_bounds_at_listed_multi_indices():
    bl, bu = np.zeros(12), np.zeros(12)
    domsp = np.array([[2, 1], [0, 3]], np.int32)
    fr._c_closure_82(bl, bu, False, f64(-1.0, -2.0), False, domsp, f64(1.0, 2.0), 2, 0, i32(9, 3, 4), 1)
    assert bl[9] == -1.0 and bu[9] == 1.0 and bl[3] == -2.0 and bu[3] == 2.0
    fr._c_closure_82(bl, bu, False, f64(), False, domsp, None, 2, 0, i32(9, 3, 4), 1)
    with pytest.raises(ValueError, match=index_message("bl")):
        fr._c_closure_82(bl, bu, False, f64(-1.0), False, np.array([[3, 0]], np.int32), f64(1.0), 2, 0,
                         i32(9, 3, 4), 1)
