"""Stack pushes, int32 range copies, position lists, range reductions and
the copy of a whole operand (optionally made dense)."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, index_message, shape_message, short_message
from stacks import FILL, Stacks, read_elements, result_stacks

COPY_RANGE = [576, 573, 557, 542, 537, 441, 404, 394, 388, 367]


@pytest.mark.parametrize("nelem,nnz,pointers,coefficients", [
    (3, 2, [0, 1, 2, 3], [1.0, 1.0]),
    (0, 1, [0], [1.0]),
    (-1, 0, [], []),
])
def test_push_of_unit_terms(nelem, nnz, pointers, coefficients):
    ri32, _, rf64 = result_stacks(8)
    fr._c_closure_579(2, nelem, nnz, 1, rf64, ri32)
    assert ri32[1:1 + len(pointers)].tolist() == pointers
    assert (ri32[1 + len(pointers):] == FILL).all() and ri32[0] == FILL
    assert rf64[2:2 + len(coefficients)].tolist() == coefficients
    assert (rf64[2 + len(coefficients):] == FILL).all()


def test_push_shape():
    ri32, _, _ = result_stacks(5)
    fr._c_closure_578(ri32, i32(4, 5), 2)
    fr._c_closure_578(ri32, None, 0)
    assert ri32.tolist() == [FILL, FILL, 4, 5, FILL]
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_578(ri32, i32(1, 2), 4)


@pytest.mark.parametrize("name", COPY_RANGE)
def test_copy_of_int32_range(name):
    ri32 = np.full(5, FILL, np.int32)
    wi32 = i32(9, 8, 7, 6)
    getattr(fr, f"_c_closure_{name}")(3, ri32, 1, 1, wi32)
    assert ri32.tolist() == [FILL, 8, 7, 6, FILL]
    getattr(fr, f"_c_closure_{name}")(0, None, 99, 99, None)
    with pytest.raises(ValueError, match=short_message("wi32")):
        getattr(fr, f"_c_closure_{name}")(3, ri32, 0, 2, wi32)


@pytest.mark.parametrize("name", [568, 532])
def test_positions(name):
    xi32 = np.full(5, FILL, np.int32)
    getattr(fr, f"_c_closure_{name}")(1, 3, xi32)
    assert xi32.tolist() == [FILL, 0, 1, 2, FILL]


@pytest.mark.parametrize("args,expected", [
    ((0, 3, 1, i32(9, 4, -2, 7)), 7),
    ((10, 3, 1, i32(9, 4, -2, 7)), 10),
    ((-5, 0, 0, None), -5),
])
def test_range_maximum(args, expected):
    assert fr._c_closure_563(*args) == expected


def test_range_product_returns_flag_and_wrapped_product():
    assert fr._c_closure_561(2, True, 3, 1, i32(0, 5, -2)) == (True, -30)
    assert fr._c_closure_561(0, False, 3, 0, None) == (False, 3)
    assert fr._c_closure_561(2, [], 1, 0, i32(65536, 65536)) == (False, 0)


# A sparse operand of shape (2, 3) storing elements 1 and 4, with code.
SPARSE = dict(elements=[[(7, 2.0, [(1, 3.0)]), (8, -1.0, [])], [(9, 0.5, [(2, 4.0), (1, 1.0)])]],
              sp=[1, 4], shape=[2, 3])


def copy(op, stacks, todense, rnelem, ncodeatom=None, size=40):
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(size)
    ri32, ri64, rf64 = res
    ri32[10] = 0                                 # the caller's first code pointer
    fr._c_closure_562(op.cconst, op.code, op.codeptr, op.cof, todense,
                      op.ncodeatom if ncodeatom is None else ncodeatom, op.nd, op.nelem, op.nidxs,
                      op.nnz, op.ptr, 12, 20, 10, 3, rf64, ri32, ri64, rnelem, 4, 30, 0, op.shape,
                      op.sp, wf64, wi32, wi64)
    return res


def test_copy_of_operand_made_dense_keeps_terms_and_code():
    stacks = Stacks()
    op = stacks.push(**SPARSE)
    res = copy(op, stacks, True, 6)
    ri32, ri64, rf64 = res
    assert ri32[0:2].tolist() == [2, 3]
    assert ri32[30:37].tolist() == [0, 0, 2, 2, 2, 3, 3]
    assert read_elements(res, 6, 30, 4, 3, code=(10, 20, 12)) == [
        [], [(7, 2.0, [(1, 3.0)]), (8, -1.0, [])], [], [], [(9, 0.5, [(2, 4.0), (1, 1.0)])], []]


def test_copy_of_operand_without_densifying_copies_pointers_unchanged():
    stacks = Stacks()
    op = stacks.push(**SPARSE)
    res = copy(op, stacks, False, 2)
    assert res[0][30:34].tolist() == [0, 2, 3, FILL]
    assert (res[1][:4] == FILL).all()            # sp is the caller's


def test_copy_with_no_code_count_leaves_result_code_untouched():
    stacks = Stacks()
    op = stacks.push(**SPARSE)
    ri32, ri64, rf64 = copy(op, stacks, False, 2, ncodeatom=0)
    assert (ri32[11:14] == FILL).all() and (ri32[20:24] == FILL).all() and (rf64[12:15] == FILL).all()
    assert ri64[4:7].tolist() == [7, 8, 9]


def test_densifying_an_empty_operand_gives_zero_pointers():
    stacks = Stacks()
    op = stacks.push([], sp=[], shape=[3])
    ri32, _, _ = copy(op, stacks, True, 3)
    assert ri32[30:35].tolist() == [0, 0, 0, 0, FILL]


def test_copy_of_operand_checks_room_first():
    stacks = Stacks()
    op = stacks.push(**SPARSE)
    wi32, wi64, wf64 = stacks.arrays()
    ri32, ri64, rf64 = result_stacks(33)
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_562(op.cconst, op.code, op.codeptr, op.cof, True, op.ncodeatom, op.nd,
                          op.nelem, op.nidxs, op.nnz, op.ptr, 2, 20, 10, 3, rf64, ri32, ri64, 6, 4,
                          30, 0, op.shape, op.sp, wf64, wi32, wi64)
    assert (ri32 == FILL).all() and (ri64 == FILL).all()
    with pytest.raises(ValueError, match=shape_message("ri32")):
        fr._c_closure_562(0, 0, 0, 0, False, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, rf64, wi32, ri64, -1, 0,
                          0, 0, 0, 0, wf64, wi32, wi64)


def test_densifying_refuses_a_linear_index_outside_the_result_stack():
    stacks = Stacks()
    op = stacks.push([[(1, 1.0)]], sp=[50], shape=[60])
    wi32, wi64, wf64 = stacks.arrays()
    ri32, ri64, rf64 = result_stacks(40)
    with pytest.raises(ValueError, match=index_message("ri32")):
        fr._c_closure_562(0, 0, 0, op.cof, True, 0, 1, 1, op.nidxs, 1, op.ptr, 0, 0, 0, 3, rf64,
                          ri32, ri64, 2, 4, 30, 0, op.shape, op.sp, wf64, wi32, wi64)
