"""Shapes and int32 ranges on the stacks: products, maxima, shapes without
an axis, range copies and shape agreement."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, short_message
from stacks import FILL

WI32 = i32(-1, 2, 3, 4, 65536, 65536)      # a shape (2, 3, 4) at 1, a large one at 4


@pytest.mark.parametrize("names,args,expected", [
    ((549,), (1, 3, 1, WI32, 0), 12),                        # (init, nd, shape, wi32, axis)
    ((549,), (5, 3, 1, WI32, 2), 5),                         # axis = nd - 1
    ((549,), (5, 3, 1, WI32, 1), 20),                        # axis = nd - 2
    ((548,), (1, 1, WI32, 0, 3), 12),                        # (init, shape, wi32, axis, nd)
    ((549,), (3, 3, 3, WI32, -1), 3 * 4 * 65536 * 65536),    # exact in 64 bits
    ((547,), (2, 1, WI32, 3), 48),                           # (init, shape, wi32, n)
    ((547,), (-2, 0, None, 0), -2),
    ((541, 535, 440, 431), (1, 0, 3, 1, WI32), 12),          # (init, axis, nd, shape, wi32)
    ((541, 535, 440, 431), (3, -1, 3, 3, WI32), 0),          # wraps in 32 bits
    ((540, 534, 437, 430), (2, 3, 1, WI32), 48),             # (init, n, shape, wi32)
    ((540, 534, 437, 430), (7, 0, 0, None), 7),
    ((531,), (0, 3, 1, WI32), 4),                            # (init, n, pos, wi32)
    ((531,), (10, 0, 0, None), 10),
])
def test_products_and_maxima(names, args, expected):
    for name in names:
        assert getattr(fr, f"_c_closure_{name}")(*args) == expected


def test_leading_extent_product_is_stored_after_every_factor():
    dim = i32(3, 9)
    fr._c_closure_552(dim, 1, WI32, 2)
    assert dim.tolist() == [18, 9]
    fr._c_closure_552(dim, 4, WI32, 2)                       # wraps
    assert dim.tolist() == [0, 9]
    fr._c_closure_552(None, 0, None, 0)
    with pytest.raises(ValueError, match=short_message("wi32")):
        fr._c_closure_552(dim, 5, WI32, 2)


def test_shape_without_an_axis():
    shape = i32(2, 3, 4, 5)
    r = np.full(4, FILL, np.int32)
    fr._c_closure_545(1, r, shape)
    fr._c_closure_546(1, r, shape)
    assert r.tolist() == [2, 4, 5, FILL]
    r[:] = FILL
    fr._c_closure_546(3, r, shape)                           # axis >= len - 1: nothing
    fr._c_closure_546(0, None, None)
    assert (r == FILL).all()
    with pytest.raises(ValueError, match=short_message("r")):
        fr._c_closure_545(3, i32(0, 0), shape)


@pytest.mark.parametrize("name", [543, 538])
def test_axis_dropped_between_the_stacks(name):
    ri32 = np.full(6, FILL, np.int32)
    getattr(fr, f"_c_closure_{name}")(1, 3, ri32, 2, 1, WI32)   # shape (2, 3, 4) without axis 1
    assert ri32.tolist() == [FILL, FILL, FILL, 4, FILL, FILL]
    getattr(fr, f"_c_closure_{name}")(2, 3, None, 0, 0, None)


def test_first_operand_shape_and_range_copies():
    ri32 = np.full(6, FILL, np.int32)
    fr._c_closure_520(i32(3, 1), ri32, 1, i32(1, 4), WI32)
    assert ri32.tolist() == [FILL, 2, 3, 4, FILL, FILL]
    for name in (514, 510, 508, 505, 503):
        out = np.full(4, FILL, np.int32)
        getattr(fr, f"_c_closure_{name}")(out, 2, 1, 2, WI32)
        assert out.tolist() == [FILL, 3, 4, FILL]


@pytest.mark.parametrize("n,nd,init,bases,expected", [
    (3, (3, 3, 3), True, (1, 7, 11), True),
    (3, (3, 3, 2), True, (1, 7, 11), False),                 # an axis count differs
    (2, (3, 3), True, (1, 14), False),                       # an extent differs
    (2, (2, 2), True, (1, 14), True),                        # only nd[0] extents compared
    (1, (3,), True, (1,), True),
    (2, (3, 3), False, (1, 7), False),
])
def test_shape_agreement(n, nd, init, bases, expected):
    wi32 = i32(-1, 2, 3, 4, -1, -1, -1, 2, 3, 4, -1, 2, 3, 4, 2, 3, 5)
    assert fr._c_closure_516(n, i32(*nd), init, i32(*bases), wi32) is expected
