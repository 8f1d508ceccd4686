"""Strides, linear indices of multi-indices, extents and index-list checks."""
from array import array

import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, shape_message, short_message


def objects(*items):
    seq = np.empty(len(items), dtype=object)
    for k, x in enumerate(items):
        seq[k] = x
    return seq


def test_strides_and_linear_indices():
    s = i64(0, 0, 1)
    fr._c_closure_455(3, s, i32(4, 5, 6))
    assert s.tolist() == [30, 6, 1]
    s[2] = 8
    fr._c_closure_455(3, s, i32(4, 5, 6))
    assert s.tolist() == [240, 48, 8]
    fr._c_closure_455(1, s, None)                          # nothing for n <= 1
    s = i64(0, 0, 1)
    fr._c_closure_455(3, s, i32(70000, 70000, 70000))
    assert s.tolist() == [70000 ** 2, 70000, 1]           # 64-bit products

    res = i64(0, 100)
    vsub = np.array([[1, 2, 3], [0, 0, 5]], np.int32)
    fr._c_closure_456(3, res, i64(30, 6, 1), vsub)
    assert res.tolist() == [45, 105]
    res = i64(0, 0)
    fr._c_closure_456(3, res, i64(30, 6, 1), np.asfortranarray(vsub))   # other strides
    assert res.tolist() == [45, 5]
    res = i64(0, 0, 0)
    fr._c_closure_456(2, res, i64(10, 1), vsub.T)                        # 3 rows of the view
    assert res.tolist() == [10, 20, 35]
    with pytest.raises(ValueError, match=shape_message("vsub")):
        fr._c_closure_456(3, res, i64(30, 6, 1), i32(1, 2, 3))
    with pytest.raises(ValueError, match=short_message("vsub")):
        fr._c_closure_456(4, res, i64(30, 6, 1, 1), vsub)
    fr._c_closure_456(3, None, None, None)


def test_extent_copy_and_sum_over_shapes():
    resshape = i32(0, 0)
    fr._c_closure_450(2, resshape, i32(2, 3))
    assert resshape.tolist() == [2, 3]
    fr._c_closure_451(1, resshape, objects(i32(2, 3), i32(2, 4), i32(2, 1)))
    assert resshape.tolist() == [2, 8]
    fr._c_closure_451(1, resshape, objects(i32(2, 3)))                    # a single entry
    fr._c_closure_451(1, resshape, None)
    assert resshape.tolist() == [2, 8]
    fr._c_closure_451(0, resshape, objects(i32(9), None, i32(5)[::-1]))   # None adds nothing
    assert resshape.tolist() == [7, 8]
    for bad in (objects(i32(1), i64(1)), np.zeros(2, np.int32)):
        with pytest.raises(ValueError, match=shape_message("shapes")):
            fr._c_closure_451(0, resshape, bad)
    with pytest.raises(ValueError, match=shape_message("resshape")):
        fr._c_closure_450(2, i64(0, 0), i32(2, 3))                         # int64 for int32
    with pytest.raises(ValueError, match="Index out of range in argument 'shapes'"):
        fr._c_closure_451(2, i32(0, 0, 0), objects(i32(1, 1, 1), i32(1)))


@pytest.mark.parametrize("kernel,args,expected", [
    (466, (False, False, i64(0, 3, 10), 10), (True, False)),
    (466, (False, False, array("q", [0, 3, 10]), 10), (True, False)),     # "q" as well as "l"
    (466, (False, False, i64(4, 4), 10), (False, True)),
    (466, (False, False, i64(5, -1, 3), 10), (True, True)),       # every entry range-tested
    (466, (True, False, i64(0, 3, 9), 10), (True, False)),
    (466, (False, True, None, 10), (False, True)),
    (452, (False, False, 10, i64(0, 3, 10)), (False, False)),     # L itself accepted
    (452, (False, False, 10, i64(-1, 3)), (True, False)),
    (452, (False, False, 10, i64(3, 2)), (False, True)),
    (452, (False, False, 10, i64(3, 11, 4)), (False, True)),      # only ends range-tested
    (452, (True, False, 10, i64(0, 3)), (True, False)),
    (414, (i64(0, 9), 10, False), False),
    (414, (i64(0, 10), 10, False), True),
    (414, (i64(-1), 10, False), True),
    (414, (None, 10, True), True),
    (411, (False, i64(0, 10), 10), True),
    (411, (False, i64(9, 0), 10), False),
])
def test_list_checks(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) == expected


def test_multi_index_checks_and_linear_indices():
    shape = i32(2, 3)
    assert fr._c_closure_412(np.array([[1, 2], [2, 0]], np.int32), 2, shape, False) is True
    assert fr._c_closure_412(np.array([[1, 2], [0, 0]], np.int32), 2, shape, False) is False
    assert fr._c_closure_412(np.array([[1, 2], [0, 0]], np.int32), 2, shape, True) is True
    assert fr._c_closure_412(np.array([[1, 9]], np.int32), 1, shape, False) is False   # column 1 unused
    out = i64(-1, -1, -1)
    fr._c_closure_413(np.array([[1, 2, 3], [0, 0, 1]], np.int32), 3, i32(2, 3, 4), out)
    assert out.tolist() == [23, 1, -1]
    t = np.array([[1, 0], [2, 0], [3, 1]], np.int32).T                   # rows (1, 2, 3), (0, 0, 1)
    fr._c_closure_413(t, 3, i32(2, 3, 4), out)
    assert out.tolist() == [23, 1, -1]
    fr._c_closure_413(None, 3, None, None)
    for kernel, args in ((412, (i32(1, 2), 2, shape, False)), (413, (i32(1, 2), 2, shape, out))):
        with pytest.raises(ValueError, match=shape_message("idxs")):
            getattr(fr, f"_c_closure_{kernel}")(*args)
