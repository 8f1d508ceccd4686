"""Strides, extent products, linear positions, index checks and searches."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, shape_message, short_message


def k(n):
    return getattr(fr, f"_c_closure_{n}")


# Every stride kernel computes row-major strides from the caller's last one.
@pytest.mark.parametrize("name", [310, 259, 180, 175, 43, 303, 321, 275])
@pytest.mark.parametrize("shape,last,expected", [
    ((2, 3, 4), 1, [12, 4, 1]),
    ((2, 3, 4), 8, [96, 32, 8]),
    ((5, 3, 3), 1, [9, 3, 1]),
    ((7, 65536, 65536), 1, [2**32, 65536, 1]),                 # 64-bit products
])
def test_row_major_strides(name, shape, last, expected):
    strides = np.zeros(len(shape), np.int64)
    strides[-1] = last
    k(name)(len(shape), i32(*shape), strides)
    assert strides.tolist() == expected


def test_strides_read_the_shape_through_its_stride_and_check_lengths():
    strides = i64(0, 0, 1)
    fr._c_closure_310(3, i32(4, 3, 2)[::-1], strides)
    assert strides.tolist() == [12, 4, 1]
    fr._c_closure_310(1, None, None)                              # n <= 1: nothing
    with pytest.raises(ValueError, match=short_message("strides")):
        fr._c_closure_310(3, i32(2, 3, 4), i64(0, 1))
    with pytest.raises(ValueError, match=shape_message("rstrides")):
        fr._c_closure_303(3, i32(2, 3, 4), i32(0, 0, 1))


@pytest.mark.parametrize("name,args,expected", [
    (299, (3, 5, i32(2, 3, 4)), 120),
    (299, (0, 5, None), 5),
    (300, (0, 1, 3, i32(2, 3, 4)), 12),
    (300, (2, 1, 3, None), 1),
    (290, (i32(65536, 65536), 1), 2**32),
    (290, (None, 7), 7),
    (298, (i32(3, -1, 4), 10), 16),
    (298, (None, 10), 10),
    (298, (i32(2**31 - 1), 1), -2**31),                            # 32-bit wrap
    (302, (0, 3, i32(9, 2, 5)), 5),                                # element 0 not compared
    (302, (4, 1, None), 4),
    (316, (i32(1, 2), 3, 3, i32(5, 3, 4)), 43),
    (315, (None, 3, 1, None), 3),
    (313, (1, 100, np.array([[0, 0], [2, 3]], np.int32), 2, i64(4, 1)), 111),
    (177, (0, 100, None, 0, None), 100),
    (271, (i32(1, 2, 3), 1, i32(2, 3, 4)), 23),
    (271, (i32(7), 4, None), 4),
    (260, (i32(1, 2), 3, 2, i64(12, 4)), 23),
    (260, (i32(1), 0, 1, i64(2**32 + 5)), 5),                      # low half of the stride
])
def test_products_sums_and_positions(name, args, expected):
    assert k(name)(*args) == expected


def test_copy_shape():
    rshape = np.full(4, 9, np.int32)
    fr._c_closure_295(3, rshape, i32(2, 3, 4))
    assert rshape.tolist() == [2, 3, 4, 9]
    with pytest.raises(ValueError, match=short_message("rshape")):
        fr._c_closure_295(3, rshape[:2], i32(2, 3, 4))


@pytest.mark.parametrize("index,shape,expected", [
    (7, (3, 4), [1, 3]),
    (13, (3, 4), [3, 1]),                  # the leading coordinate is not reduced
    (-1, (3, 4), [0, -1]),                 # truncation toward zero
    (23, (2, 3, 4), [1, 2, 3]),
])
def test_multi_index_from_position(index, shape, expected):
    res = np.full(len(shape), 9, np.int32)
    fr._c_closure_274(index, res, i32(*shape))
    assert res.tolist() == expected
    dest = np.full(len(shape), 9, np.int32)
    fr._c_closure_272(dest, index, i32(*shape))
    assert dest.tolist() == expected
    kk = np.full(len(shape), 9, np.int32)
    assert fr._c_closure_273(kk, len(shape), index, i32(*shape)) == expected[0]
    assert kk.tolist() == [9] + expected[1:]


def test_multi_index_edges_and_zero_extent():
    res = i32(9, 9)
    fr._c_closure_274(2**32 + 6, res, None)
    assert res.tolist() == [6, 9]
    dest = i32(9)
    fr._c_closure_272(dest, 5, None)
    fr._c_closure_272(dest, 5, i32())
    assert dest.tolist() == [9]
    assert fr._c_closure_273(None, 1, 42, None) == 42
    with pytest.raises(ValueError, match="Division by zero in argument 'shape'"):
        fr._c_closure_274(5, res, i32(3, 0))


@pytest.mark.parametrize("name,args,expected", [
    (314, (i32(0, 4, 2), False, i32(4, 9)), True),
    (314, (i32(0, 3), False, i32(4, 9)), False),
    (179, (i32(0), True, i32(4)), True),
    (314, (None, False, None), False),
    (309, (False, np.array([[0, 2], [1, 3]], np.int32), i32(2, 3)), True),
    (174, (False, np.array([[0, 2], [1, -1]], np.int32), i32(2, 3)), True),
    (309, (True, np.zeros((0, 2), np.int32), None), True),
    (296, (1, True, i32(2, 7, 4), i32(2, 5, 4)), True),
    (296, (1, True, i32(2, 7, 3), i32(2, 5, 4)), False),
    (296, (3, True, i32(2, 7, 4), i32(2, 5, 4)), False),
    (296, (-1, True, i32(2, 7, 4), i32(2, 5, 4)), False),
    (296, (0, True, None, None), True),
])
def test_index_checks(name, args, expected):
    assert k(name)(*args) is expected


def test_extent_along_axis():
    dimsizes = i32(0, 0)
    assert fr._c_closure_297(1, True, 10, dimsizes, 0, 4, i32(2, 5, 1, 1), i32(2, 5)) == (True, 15)
    assert fr._c_closure_297(1, True, 10, dimsizes, 1, 4, i32(2, 5, 1, 3), i32(2, 5)) == (False, 15)
    assert dimsizes.tolist() == [5, 5]
    assert fr._c_closure_297(2, True, 10, dimsizes, 0, 4, None, i32(2, 5)) == (True, 11)
    assert dimsizes.tolist() == [1, 5]
    with pytest.raises(ValueError, match=short_message("rshape")):
        fr._c_closure_297(1, True, 10, dimsizes, 0, 4, i32(2, 5, 1), i32(2, 5))


def test_native_indices_of_multi_indices():
    idxs = i32(0, 0)
    midxs = np.array([[1, 2], [0, 0]], np.int32)
    fr._c_closure_311(idxs, midxs, 2, i32(10, 11, 12, 13, 14, 15), i64(3, 1))
    assert idxs.tolist() == [15, 10]
    with pytest.raises(ValueError, match=index_message("nidxs")):
        fr._c_closure_311(idxs, midxs, 2, i32(10, 11, 12), i64(3, 1))


@pytest.mark.parametrize("v,start,sp,expected", [
    (5, 1, i64(1, 2, 5, 7), 2),
    (5, 3, i64(1, 2, 5, 7), 3),
    (9, 1, i64(1, 2, 5, 7), 4),
    (5, 6, i64(1, 2, 5, 7), 6),
    (5, 2, None, 2),
])
def test_forward_search(v, start, sp, expected):
    assert fr._c_closure_318(v, start, sp) == expected
    assert fr._c_closure_317(v, start, sp) == expected
    assert fr._c_closure_317(2**40, 0, i64(1, 2**40 - 1, 2**40)) == 2      # 64-bit key


def test_positions_into_destination():
    dest = np.full(5, -1, np.int64)
    fr._c_closure_320(dest, None, 2, i64(7, 9))
    assert dest.tolist() == [-1, -1, 7, 9, -1]
    fr._c_closure_320(dest, i32(4, 4, 4), 2, None)
    assert dest.tolist() == [-1, -1, 0, 1, 2]
    with pytest.raises(ValueError, match=short_message("dest")):
        fr._c_closure_320(dest, i32(4, 4, 4), 3, None)
