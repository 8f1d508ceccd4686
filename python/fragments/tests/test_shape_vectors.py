"""Shape reductions, products, fills, copies, strides and order tests."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, shape_message, short_message


def k(n):
    return getattr(fr, f"_c_closure_{n}")


S = i32(2, 3, 4)
BIG = i32(65536, 65536)


@pytest.mark.parametrize("names,args,expected", [
    # maxima: ties change nothing, element 0 counts, n <= 0 returns m
    ((241, 219, 65, 52), (5, 3, i32(3, 7, 7)), 7),
    ((241, 219, 65, 52), (9, 2, i32(3, 7)), 9),
    ((241, 219, 65, 52), (0, 2, i32(9, 2, 4)[::-1]), 4),     # read through the stride
    ((241, 219, 65, 52), (-3, 0, None), -3),
    ((230,), (2, i32(-5, -1), -9), -1),
    # sums
    ((235,), (1, 3, S), 10),
    ((253, 229), (3, i32(4, 0, 2, 9), 10), 16),
    ((253, 229), (0, None, 4), 4),
    ((235,), (4, 0, None), 4),
    # leading, bounded, trailing and middle runs (32-bit)
    ((212, 160, 156, 147, 93, 56), (1, 2, S[::-1]), 12),
    ((198, 94, 69, 57), (2, 1, S), 6),
    ((256,), (2, 2, i32(3, 5, 7)), 30),
    ((234,), (1, 5, S), 24),
    ((234,), (3, 2, None), 3),
    ((236,), (1, -1, S), 24),
    ((236,), (1, 2, S), 1),
    ((162, 158, 148), (1, 0, S), 12),
    ((162, 158, 148), (1, 2, S), 1),
    ((213, 161, 157), (1, 0, 3, S), 12),
    ((200, 95, 58), (0, 1, 3, S), 12),
    ((199, 71, 70), (0, 3, 1, S), 12),
    ((213, 161, 157), (5, 2, 3, None), 5),                     # k + 1 = n reads nothing
    ((200, 95, 58), (2, 5, 3, None), 5),
    ((257,), (1, -1, 3, S), 24),
    ((257,), (1, 2, 3, None), 1),
    ((204,), (4, 0, i32(1, 3, 1, 4)), 2),
    ((204,), (2, 7, i32(1, 1)), 7),
    # whole-array products: 32-bit wrap, 64-bit widening, signed elements
    ((279,), (i32(-2, 3), 1), -6),
    ((264, 263, 193), (BIG, 1), 0),
    ((190, 63, 50, 0), (3, i32(2, 4)), 24),
    ((190,), (1, i32(100000, 100000)), 1410065408),
    ((283, 270, 251, 167), (S, 5), 120),
    ((270, 167), (BIG, 1), 2**32),
    ((282, 281, 280, 278), (5, S), 120),
    ((283, 270, 279, 264), (None, 7), 7),
    ((282, 190), (7, None), 7),
    ((84,), (2, 1, BIG), 2**32),
    ((86,), (0, 1, 3, i32(4, 5, 6)), 30),
    ((85,), (0, 3, 1, i32(4, 5, 6)), 30),
    ((86,), (2, 9, 3, None), 9),
    ((83,), (1, 1, 3, 1, i32(4, 5, 6)), 24),
    ((83,), (-1, 7, 3, 1, i32(4, 5, 6)), 120),
    ((81,), (2, 3, i32(9, 2, 5, 9), 1), 30),
    ((184,), (i32(1, 0), i32(3, 5), 2, 1), 10),
    ((184,), (None, None, 0, 4), 4),
])
def test_reductions(names, args, expected):
    for name in names:
        assert k(name)(*args) == expected


@pytest.mark.parametrize("n,values,expected", [
    (2, (3, 4), 12),
    (1, (5,), 5),
    (3, (2, 0, 7), 0),
    (0, (), 1),                                 # the empty product
    (-2, (), 1),
])
def test_product_on_the_result_stack_starts_from_one(n, values, expected):
    ri32 = i32(99, *values)
    assert fr._c_closure_45(n, ri32, 1) == expected


def test_reductions_check_their_ranges():
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_212(1, 4, S)
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_81(3, 1, i32(1, 2, 3), 1)
    with pytest.raises(ValueError, match=shape_message("shape")):
        fr._c_closure_270(i64(2, 3), 1)


def test_fills():
    rshape = np.full(6, 9, np.int32)
    fr._c_closure_232(2, 5, rshape)
    assert rshape.tolist() == [9, 9, 1, 1, 1, 9]
    fr._c_closure_215(3, 3, None)
    shape = np.full(5, 9, np.int32)
    fr._c_closure_228(5, i32(0, 0, 0), shape)
    assert shape.tolist() == [9, 9, 9, 1, 1]
    fr._c_closure_228(2, None, shape)
    assert shape.tolist() == [1, 1, 9, 1, 1]
    fr._c_closure_228(2, i32(0, 0, 0), None)
    with pytest.raises(ValueError, match=short_message("rshape")):
        fr._c_closure_232(2, 7, rshape)


@pytest.mark.parametrize("call,expected", [
    (lambda t: fr._c_closure_227(i32(5, 6), t), [5, 6, 9, 9, 9]),
    (lambda t: fr._c_closure_231(2, t, i32(5, 6, 7)), [5, 6, 9, 9, 9]),
    (lambda t: fr._c_closure_149(3, t, i32(5, 6, 7)), [5, 6, 7, 9, 9]),
    (lambda t: fr._c_closure_210(1, t, i32(5, 6, 7)), [5, 9, 9, 9, 9]),
    (lambda t: fr._c_closure_60(t, 2, i32(5, 6, 7)), [5, 6, 9, 9, 9]),
    (lambda t: fr._c_closure_72(2, t, i32(5, 6, 7)), [5, 6, 9, 9, 9]),
    (lambda t: fr._c_closure_205(4, t, i32(1, 3, 1, 4)), [3, 4, 9, 9, 9]),
    (lambda t: fr._c_closure_205(3, t, i32(0, 1, -2)), [0, -2, 9, 9, 9]),
    (lambda t: fr._c_closure_205(2, t, i32(1, 1)), [9, 9, 9, 9, 9]),
    (lambda t: fr._c_closure_155(1, t, S), [9, 4, 9, 9, 9]),           # axis 1 removed
    (lambda t: fr._c_closure_154(0, 2, t, S), [9, 3, 9, 9, 9]),         # tail kept
    (lambda t: fr._c_closure_150(0, t, S), [9, 9, 3, 4, 9]),            # axis opened after 0
    (lambda t: fr._c_closure_150(-1, t, S), [9, 2, 3, 4, 9]),
    (lambda t: fr._c_closure_61(t, 1, 4, i32(2, 3, 5, 7)), [9, 5, 7, 9, 9]),
    (lambda t: fr._c_closure_73(1, 4, t, i32(2, 3, 5, 7)), [9, 5, 7, 9, 9]),
    (lambda t: fr._c_closure_74(1, t, 4, i32(2, 3, 5, 7)), [5, 7, 9, 9, 9]),
    (lambda t: fr._c_closure_92(2, t, 2, None), [9, 9, 9, 9, 9]),
])
def test_copies_write_only_their_run(call, expected):
    target = np.full(5, 9, np.int32)
    call(target)
    assert target.tolist() == expected


def test_copies_check_both_arrays_before_writing():
    target = np.full(2, 9, np.int32)
    with pytest.raises(ValueError, match=short_message("realshape")):
        fr._c_closure_205(3, target, i32(2, 3, 4))
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_214(3, np.zeros(3, np.int32), i32(2, 3))
    assert target.tolist() == [9, 9]


def test_strides():
    s = i64(0, 0, 8)
    fr._c_closure_242(3, i32(2, 3, 4), s)
    assert s.tolist() == [96, 32, 8]
    stride = i32(0, 0, 2)
    fr._c_closure_99(3, i32(4, 5, 6), stride)
    assert stride.tolist() == [60, 12, 2]
    strides = i32(7, 7, 7)
    fr._c_closure_62(3, i32(2, 3, 4), strides)
    assert strides.tolist() == [12, 4, 1]
    one = i32(7)
    fr._c_closure_49(1, None, one)
    assert one.tolist() == [1]
    fr._c_closure_62(0, None, None)


@pytest.mark.parametrize("values,expected", [
    ((1, 3, 7), True), ((1, 3, 3), False), ((9, 5, 1), False), ((5,), True), ((), True),
    ((2**40, 2**40 + 1), True),
])
def test_strict_order(values, expected):
    sp = np.array(values, np.int64)
    assert fr._c_closure_42(True, sp) is expected
    assert fr._c_closure_42(False, sp) is False
    assert fr._c_closure_40(len(values), sp, True) is expected
    assert fr._c_closure_40(len(values), sp, False) is False
    assert fr._c_closure_42(True, None) is True
