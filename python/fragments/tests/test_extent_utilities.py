"""Merge sizes of index lists, extent products, equal element starts and
shape copies."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, shape_message, short_message
from stacks import FILL


@pytest.mark.parametrize("a,b,start,expected", [
    ((1, 3, 5), (3, 4), 0, 4),         # merge 1, 3, 4, 5
    ((2, 2), (2,), 0, 2),              # the first 2 of A pairs with B's
    ((), (0, 0, 0), 1, 4),
    ((7,), (), 2, 3),
    ((1, 2), (3, 4), 0, 4),
])
def test_merge_size(a, b, start, expected):
    wi64 = i64(*a, *b) if a or b else None
    assert fr._c_closure_513(len(a), len(b), start, 0, len(a), wi64) == expected


def test_merge_size_refuses_int32_lists():
    with pytest.raises(ValueError, match=shape_message("wi64")):
        fr._c_closure_513(3, 2, 0, 0, 3, i32(1, 3, 5, 3, 4))


WI32 = i32(9, 2, 3, 4)                 # extents (2, 3, 4) at position 1


@pytest.mark.parametrize("name,args,expected", [
    (512, (3, 1, 5, WI32), 120),       # (n, pos, start, wi32)
    (512, (0, 1, 5, None), 5),
    (502, (5, 3, 5, 1, WI32), 30),     # (end, begin, start, pos, wi32): the first two
    (499, (5, 5, 3, 1, WI32), 30),     # (start, end, begin, pos, wi32)
    (500, (5, 3, 2, 1, WI32), 60),     # (start, n, k, pos, wi32): the last two
    (500, (5, 3, 0, 1, WI32), 5),
    (512, (2, 0, 1, i32(65536, 65536)), 2**32),
])
def test_extent_products(name, args, expected):
    assert getattr(fr, f"_c_closure_{name}")(*args) == expected


def test_equal_element_starts():
    ri32 = np.full(6, FILL, np.int32)
    fr._c_closure_506(3, ri32, 4, 0)
    assert ri32.tolist() == [FILL, 3, 6, 9, 12, FILL]
    fr._c_closure_506(2**32 + 2, ri32, 2, 3)                 # the low 32 bits
    assert ri32.tolist() == [FILL, 3, 6, 9, 2, 4]
    fr._c_closure_506(3, None, 0, 0)
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_506(3, ri32, 6, 0)


def test_shape_copy_takes_the_length_of_rshape():
    rshape = np.full(2, FILL, np.int32)
    fr._c_closure_507(rshape, i32(4, 5, 6))
    assert rshape.tolist() == [4, 5]
    fr._c_closure_507(np.zeros(0, np.int32), None)
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_507(np.zeros(3, np.int32), i32(1))
