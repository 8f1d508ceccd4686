"""Checks of sparse-matrix triplets, the constant expression of a sparse
matrix, distinct leading indices and extent products."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, short_message
from stacks import FILL


@pytest.mark.parametrize("flag,subi,subj,expected", [
    (False, (0, 0, 1), (2, 2, 0), True),           # a duplicate pair
    (False, (0, 0, 1), (1, 2, 0), False),
    (False, (1, 0), (0, 5), True),                 # rows decrease
    (True, (0, 0, 1), (1, 2, 0), True),            # never cleared
    (False, (4,), (9,), False),
    (False, (), (), False),
])
def test_order_check(flag, subi, subj, expected):
    assert fr._c_closure_497(flag, i32(*subi), i32(*subj)) is expected


def test_order_check_without_arrays_and_with_a_short_column_list():
    assert fr._c_closure_497(False, None, None) is False
    with pytest.raises(ValueError, match=short_message("msubj")):
        fr._c_closure_497(False, i32(0, 1), i32(0))


@pytest.mark.parametrize("flag,subi,subj,expected", [
    (False, (0, 1), (2, 3), True),                 # (1, 3) outside 2 x 3
    (False, (0, 1), (2, 0), False),
    (False, (-1,), (0,), True),
    (True, (0,), (0,), True),
    (False, (), (), False),
])
def test_range_check(flag, subi, subj, expected):
    assert fr._c_closure_496(flag, 2, 3, i32(*subi), i32(*subj)) is expected


@pytest.mark.parametrize("flag,subi,subj,expected", [
    (True, (0, 0, 1), (1, 2, 0), True),
    (False, (0, 0, 1), (1, 2, 0), False),
    (True, (0, 0, 1), (1, 1, 0), False),           # equal neighbours
    (True, (0, 2), (0, 0), False),                 # row 2 outside
    (True, (), (), True),
])
def test_combined_check(flag, subi, subj, expected):
    assert fr._c_closure_495(2, 3, i32(*subi), i32(*subj), flag) is expected


@pytest.mark.parametrize("subi,subj,count,expected_481,expected_472", [
    ((0, 0), (1, 1), 2, (False, True), (False, True)),
    ((5, 0), (0, 0), 2, (True, False), (True, True)),   # 481 skips the order once outside
    ((2,), (2,), 1, (False, False), (False, False)),
    ((0, 1, 9), (0, 0, 0), 2, (False, False), (False, False)),  # only `count` entries
])
def test_range_and_order_flags(subi, subj, count, expected_481, expected_472):
    args = (3, 3, count, i32(*subi), i32(*subj))
    assert fr._c_closure_481(False, False, *args) == expected_481
    for name in (472, 465, 460):
        assert getattr(fr, f"_c_closure_{name}")(False, False, *args) == expected_472
        assert getattr(fr, f"_c_closure_{name}")(True, True, *args) == (True, True)
    assert fr._c_closure_481(True, True, *args) == (True, True)


def test_flags_without_arrays():
    assert fr._c_closure_481(False, True, 3, 3, 2, None, i32(0, 0)) == (False, True)
    with pytest.raises(ValueError, match=short_message("msubi")):
        fr._c_closure_472(False, False, 3, 3, 2, None, i32(0, 0))
    assert fr._c_closure_472(False, False, 3, 3, 0, None, None) == (False, False)


def constant_expression(write_sp, h, g):
    f64_, i32_, i64_ = np.full(5, float(FILL)), np.full(6, FILL, np.int32), np.full(8, FILL, np.int64)
    fr._c_closure_498(1, f64_, write_sp, i32_, i64_, f64(2.5, -1.0, 4.0), 10, i32(0, 1, 1), i32(3, 0, 2), h,
                      0, g, 2, 4, 99)
    return f64_.tolist(), i32_.tolist(), i64_.tolist()


def test_constant_expression_of_a_matrix():
    f, i, l = constant_expression(True, 3, 3)
    assert f == [FILL, 2.5, -1.0, 4.0, FILL]
    assert l == [99, 99, 99, FILL, 3, 10, 12, FILL]
    assert i == [FILL, FILL, 0, 1, 2, 3]


@pytest.mark.parametrize("write_sp,h,g,starts,values", [
    (True, 0, 2, [0], 2),          # one element start
    (False, 2, 0, [0, 1, 2], 0),   # no linear index written
    (True, -1, 1, [], 1),          # no element start
])
def test_constant_expression_edges(write_sp, h, g, starts, values):
    f, i, l = constant_expression(write_sp, h, g)
    assert i[2:2 + len(starts)] == starts and i[2 + len(starts):] == [FILL] * (4 - len(starts))
    assert l[4:] == [FILL] * 4
    assert sum(x != FILL for x in f) == values


@pytest.mark.parametrize("count,mode,d,expected", [
    (5, 2, 4, 3),                  # rows 0, 1 and 2
    (5, 1, 4, 1),
    (0, 2, 4, -5),                 # the value for an empty list
    (5, 2, 1, 5),
])
def test_distinct_leading_indices(count, mode, d, expected):
    assert fr._c_closure_482(count, 1, i64(-1, 3, 4, 9, 10, 11), -5, mode, d) == expected


def test_distinct_leading_indices_with_zero_divisor_and_products():
    with pytest.raises(ValueError, match="Division by zero in argument 'd'"):
        fr._c_closure_482(2, 0, i64(1, 2), 0, 2, 0)
    assert fr._c_closure_468(3, 5, 0, i32(2, 3, 4)) == 120
    assert fr._c_closure_468(3, 5, 0, i32(2, 0, 4)) == 0
    assert fr._c_closure_468(0, -7, 0, None) == -7
    assert fr._c_closure_468(2, 2**62, 0, i32(4, 1)) == 0           # wraps modulo 2**64
