"""Dense matrices as triplets or value lists, axis permutations, strides,
linear indices of a 2-D pattern, int32 products and pattern checks."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, shape_message, short_message

MX = np.array([[1.0, 0.0, -2.5], [4.0, 5.0, 0.0]])


@pytest.mark.parametrize("name", [592, 591, 589])
def test_matrix_to_triplets_keeps_zeros_and_reads_through_strides(name):
    kernel = getattr(fr, f"_c_closure_{name}")
    subi, subj, val = np.full(7, -1, np.int32), np.full(7, -1, np.int32), np.full(7, -1.0)
    kernel(2, 3, subi, subj, val, MX)
    assert subi.tolist() == [0, 0, 0, 1, 1, 1, -1]
    assert subj.tolist() == [0, 1, 2, 0, 1, 2, -1]
    assert val.tolist() == [1, 0, -2.5, 4, 5, 0, -1]
    kernel(3, 2, subi, subj, val, MX.T)                     # a transposed view
    assert val[:6].tolist() == [1, 4, 0, 5, -2.5, 0]
    kernel(0, 3, None, None, None, None)                    # nothing to write


def test_matrix_to_column_major_values():
    val = np.full(7, -1.0)
    fr._c_closure_590(2, 3, val, MX)
    assert val.tolist() == [1, 4, 0, 5, -2.5, 0, -1]
    fr._c_closure_590(2, -1, None, None)


def test_matrix_kernels_check_sizes_first():
    subi = np.zeros(5, np.int32)
    with pytest.raises(ValueError, match=short_message("msubi")):
        fr._c_closure_592(2, 3, subi, np.zeros(6, np.int32), np.zeros(6), MX)
    with pytest.raises(ValueError, match=short_message("mx")):
        fr._c_closure_590(3, 3, np.zeros(9), MX)
    with pytest.raises(ValueError, match=shape_message("mx")):
        fr._c_closure_590(2, 3, np.zeros(6), MX.ravel())


def test_permutation_of_unnamed_axes_then_named_ones():
    # Five axes, the axes 1 and 3 named: the permutation (0, 2, 4, 1, 3).
    perm = np.full(6, -1, np.int32)
    dims = i32(1, 3)
    assert fr._c_closure_586(dims, 0, 0, perm) == (4, 2)
    assert fr._c_closure_587(4, 2, 5, perm) == (5, 3)
    assert fr._c_closure_588(dims, 3, perm) == 5
    assert perm.tolist() == [0, 2, 4, 1, 3, -1]


@pytest.mark.parametrize("kernel,args,expected,written", [
    (586, (i32(0, 2), 1, 0), (3, 0), []),        # start past an entry still steps by one
    (586, (None, 2, 1), (2, 1), []),
    (587, (5, 1, 3), (5, 1), []),                # start >= end
    (587, (2, 0, 4), (4, 2), [2, 3]),
    (588, (None, 4), 4, []),
])
def test_permutation_steps(kernel, args, expected, written):
    perm = np.full(4, -1, np.int32)
    assert getattr(fr, f"_c_closure_{kernel}")(*args, perm) == expected
    assert [x for x in perm.tolist() if x != -1] == written


def test_permutation_room_is_checked_before_writing():
    perm = np.full(2, -1, np.int32)
    with pytest.raises(ValueError, match=short_message("perm")):
        fr._c_closure_586(i32(3), 0, 0, perm)
    with pytest.raises(ValueError, match=short_message("perm")):
        fr._c_closure_587(0, 1, 2, perm)
    assert perm.tolist() == [-1, -1]


@pytest.mark.parametrize("name", [584, 582])
def test_row_major_strides(name):
    kernel = getattr(fr, f"_c_closure_{name}")
    s = i64(0, 0, 1)
    kernel(3, s, i32(2, 3, 4))
    assert s.tolist() == [12, 4, 1]
    s = i64(0, 0, 8)
    kernel(3, s, i32(2, 3, 4))
    assert s.tolist() == [96, 32, 8]
    s = i64(5)
    kernel(1, s, None)
    assert s.tolist() == [5]


@pytest.mark.parametrize("name", [585, 583])
def test_linear_indices_of_pattern_rows_add_to_sp(name):
    sparsity = np.array([[1, 2, 3], [0, 0, 5], [9, 9, 9]], np.int32)
    sp = i64(100, 0, -1)
    getattr(fr, f"_c_closure_{name}")(2, 3, i64(12, 4, 1), sp, sparsity)
    assert sp.tolist() == [100 + 12 + 8 + 3, 5, -1]
    with pytest.raises(ValueError, match=short_message("sparsity")):
        getattr(fr, f"_c_closure_{name}")(4, 3, i64(12, 4, 1), i64(0, 0, 0, 0), sparsity)


def test_int32_product_wraps():
    assert fr._c_closure_581(3, i32(2, -4)) == -24
    assert fr._c_closure_581(7, None) == 7
    assert fr._c_closure_581(1, i32(65536, 65536)) == 0


@pytest.mark.parametrize("inst,spvalid,nelem,ptrb,size,shape,expected", [
    (i64(0, 3, 5), False, 3, i64(0, 1, 1, 4), 6, i32(2, 3), (True, True, True)),
    (i64(0, 3, 3), True, 3, i64(0, 1, 1, 4), 6, i32(2, 3), (False, True, True)),   # equal neighbours
    (i64(-1, 3), True, 2, i64(0, 1, 2), 6, None, (False, True, True)),
    (i64(0, 6), True, 2, i64(0, 1, 2), 6, None, (False, True, True)),             # last reaches size
    (None, False, 2, i64(0, 2, 1), 6, i32(0, -1), (False, False, False)),          # inst empty: kept
    (None, True, 0, None, 0, None, (True, True, True)),
])
def test_pattern_checks(inst, spvalid, nelem, ptrb, size, shape, expected):
    assert fr._c_closure_580(inst, spvalid, nelem, ptrb, True, True, size, shape) == expected


def test_pattern_check_flags_are_and_ed_and_lengths_checked():
    assert fr._c_closure_580(None, True, 1, i64(0, 1), False, False, 1, i32(1)) == (True, False, False)
    with pytest.raises(ValueError, match=short_message("ptrb")):
        fr._c_closure_580(None, True, 3, i64(0, 1), True, True, 9, None)
    with pytest.raises(ValueError, match=short_message("inst")):
        fr._c_closure_580(i64(0, 1), True, 3, i64(0, 1, 2, 3), True, True, 9, None)
