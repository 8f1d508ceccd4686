"""Shapes and subscripts: sums, products, linear indices, shape buffers."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, short_message


@pytest.mark.parametrize("kernel,args,expected", [
    (639, (5, i32(1, 2, 3, 99), 3), 11),
    (638, (5, None, 0), 5),
    (639, (2**31 - 1, i32(1), 1), -2**31),                    # 32-bit wrap
    (630, (i32(2, 3, 4), 5), 120),
    (622, (None, 7), 7),
    (630, (i32(65536, 65536), 3), 3 * 2**32),                  # 64-bit
    (615, (1, i32(65536), 65536), 2**32),
    (604, (1, i32(65536), 65536), 0),                          # 32-bit wrap
    (206, (2, i32(-3, 5), 2), -30),
    (615, (0, None, 9), 9),
    (618, (5, i32(10, 10, 2, 3, 10), 2, 7), 42),               # i32[2] * i32[3]
    (618, (5, None, 0, 7), 7),
    (599, (4, 4, 4, i32(4, 9, -2, 5)), (9, -2)),               # nds[0] not examined
    (599, (1, 2, 1, None), (1, 2)),
    (593, (i32(1, 3, 1, 2, 0), 10), 12),
    (593, (None, 3), 3),
])
def test_reductions(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) == expected


def test_reductions_check_their_counts():
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_615(3, i32(1, 2), 1)
    with pytest.raises(ValueError, match=index_message("i32")):
        fr._c_closure_618(2, i32(1, 2, 3), 2, 1)               # reaches i32[-1]


def test_linear_indices_and_range_check():
    dims = i32(4, 3, 5)
    sub = np.array([[2, 1, 4], [0, 0, 0], [3, 2, 1]], np.int32)
    inst = np.full(4, -1, np.int64)
    fr._c_closure_624(dims, inst, sub)
    assert inst.tolist() == [39, 0, 56, -1]
    fr._c_closure_624(i32(1000, 3, 5), inst, sub)               # dims_[0] plays no part
    assert inst.tolist() == [39, 0, 56, -1]
    fr._c_closure_624(dims, inst, np.asfortranarray(sub[:, 1:]))
    assert inst.tolist() == [7, 0, 7, -1]                       # (1*3+4, 0, 2*3+1)
    fr._c_closure_624(dims, inst, np.zeros((2, 0), np.int32))
    assert inst.tolist()[:2] == [0, 0]
    fr._c_closure_624(dims, None, None)

    assert fr._c_closure_623(dims, False, sub) is False
    assert fr._c_closure_623(dims, True, sub) is True
    assert fr._c_closure_623(dims, False, np.array([[0, 3, 0]], np.int32)) is True
    assert fr._c_closure_623(dims, False, np.array([[0, 0, -1]], np.int32)) is True
    assert fr._c_closure_623(None, False, None) is False
    with pytest.raises(ValueError, match=short_message("dims_")):
        fr._c_closure_623(i32(4, 3), False, sub)


def test_shape_buffers():
    i64_ = np.full(3, -1, np.int64)
    fr._c_closure_619(i64_, 0, 1)
    fr._c_closure_619(i64_, 4, 2)
    assert i64_.tolist() == [-1, -1, 3]

    shape = np.full(5, 9, np.int32)
    fr._c_closure_612(4, 1, shape)
    assert shape.tolist() == [9, 1, 1, 1, 9]
    fr._c_closure_611(2, i32(6, 7, 8), shape)
    assert shape.tolist() == [6, 7, 1, 1, 9]
    fr._c_closure_600(i32(3, 2, 2), shape)
    assert shape.tolist() == [3, 2, 2, 1, 9]
    shape[:] = 9
    fr._c_closure_601(5, i32(2, 2), shape)
    assert shape.tolist() == [9, 9, 1, 1, 1]
    fr._c_closure_601(2, i32(2, 2, 2), shape)                  # len(s) >= end
    fr._c_closure_601(1, None, shape)
    assert shape.tolist() == [1, 9, 1, 1, 1]
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_610(6, 0, shape)


def test_shape_table_rows():
    shapes = np.full((3, 4), 9, np.int32)
    fr._c_closure_602(1, shapes, i32(5, 6))
    fr._c_closure_603(1, 4, shapes, i32(5, 6))
    assert shapes.tolist() == [[9] * 4, [5, 6, 1, 1], [9] * 4]
    view = shapes.T                                             # 4 x 3, any strides
    fr._c_closure_602(2, view, i32(7, 8))
    fr._c_closure_603(2, 3, view, i32(7, 8))
    assert shapes[:, 2].tolist() == [7, 8, 1]
    with pytest.raises(ValueError, match=short_message("shapes")):
        fr._c_closure_602(3, shapes, i32(1))
    with pytest.raises(ValueError, match=short_message("shapes")):
        fr._c_closure_603(0, 5, shapes, i32(1))
