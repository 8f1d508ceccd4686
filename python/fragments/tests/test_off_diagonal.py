"""Scaling of the off-diagonal elements: coefficients in place, and the
complete code of the result."""
import itertools

import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, short_message
from stacks import FILL, Stacks, decode_atoms, result_stacks


def off_diagonal(dims):
    """Linear indices (in order) of the elements with i1 != i3."""
    return [v for v, a in enumerate(itertools.product(*map(range, dims))) if a[1] != a[3]]


def scale(dims, ptr, cof, sp=None):
    rf64 = np.array(cof, dtype=float)
    fr._c_closure_550(*dims, sp is not None, len(sp) if sp is not None else -1, 0, rf64,
                      i32(*ptr), 0, 10.0, 0, i64(*sp) if sp is not None else None)
    return rf64.tolist()


@pytest.mark.parametrize("dims", [(1, 3, 1, 3, 1), (1, 2, 1, 3, 1), (2, 2, 3, 2, 2)])
def test_dense_coefficients_off_the_diagonal_are_scaled(dims):
    count = int(np.prod(dims))
    got = scale(dims, range(count + 1), [1.0] * count)
    off = set(off_diagonal(dims))
    assert got == [10.0 if v in off else 1.0 for v in range(count)]


def test_three_by_three_matrix_and_a_two_by_three_one():
    assert scale((1, 3, 1, 3, 1), range(10), [1.0] * 9) == [1, 10, 10, 10, 1, 10, 10, 10, 1]
    # Rows 0, 1 of three columns: (0, 0) and (1, 1) diagonal, (1, 2) not.
    assert scale((1, 2, 1, 3, 1), range(7), [1.0] * 6) == [1, 10, 10, 10, 1, 10]


def test_sparse_elements_are_visited_in_stored_order():
    # Elements 1, 3 and 7 of a 3 x 3 matrix; pointers give them 2, 0 and 1 terms.
    assert scale((1, 3, 1, 3, 1), [0, 2, 2, 3], [1.0, 2.0, 3.0], sp=[1, 3, 7]) == [10, 20, 30]
    assert scale((1, 3, 1, 3, 1), [0, 1, 2], [1.0, 2.0], sp=[0, 8]) == [1.0, 2.0]


def test_dense_operand_needs_a_pointer_per_element():
    # Every element of a 2**40 x 1 x 1 x 1 x 1 view is diagonal: nothing would stop the walk.
    with pytest.raises(ValueError, match=short_message("ri32")):
        fr._c_closure_550(2**40, 1, 1, 1, 1, False, 0, 0, np.zeros(2), i32(0, 1), 0, 2.0, 0, None)


def test_zero_divisor_of_a_sparse_operand_is_refused():
    with pytest.raises(ValueError, match="Division by zero in argument 'd3'"):
        scale((1, 3, 1, 0, 1), [0, 1], [1.0], sp=[0])
    assert scale((1, 3, 1, 0, 1), [0], [], sp=None) == []      # no dense element, no division


def write_code(dims, elements, sp=None, ncodeatom=None):
    stacks = Stacks()
    op = stacks.push(elements, sp=sp)
    wi32, wi64, wf64 = stacks.arrays()
    ri32, _, rf64 = result_stacks(100)
    fr._c_closure_551(op.cconst, op.code, op.codeptr, *dims, sp is not None, op.ncodeatom
                      if ncodeatom is None else ncodeatom, op.nelem, op.ptr, 0, 50, 10, rf64, ri32, 0.5,
                      op.sp, wf64, wi32, wi64)
    nnz = op.nnz
    return [decode_atoms(ri32, rf64, ri32[10 + t], ri32[10 + t + 1], 50, 0) for t in range(nnz)], ri32


def test_code_of_every_term_ends_with_its_factor():
    # A 2 x 2 matrix: elements 0 and 3 on the diagonal.
    elements = [[(1, 1.0, [(1, 2.0)])], [(2, 1.0, [])], [], [(3, 1.0, [(2, 4.0)]), (4, 1.0, [(1, 0.0)])]]
    got, ri32 = write_code((1, 2, 1, 2, 1), elements)
    assert ri32[10] == 0
    assert got == [[(1, 2.0), (2, 1.0), (5,)],
                   [(2, 0.5), (5,)],                          # an empty code range
                   [(2, 4.0), (2, 1.0), (5,)],
                   [(1, 0.0), (2, 1.0), (5,)]]
    got, _ = write_code((1, 2, 1, 2, 1), [elements[1], elements[3]], sp=[1, 3])
    assert got == [[(2, 0.5), (5,)], [(2, 4.0), (2, 1.0), (5,)], [(1, 0.0), (2, 1.0), (5,)]]


def test_operand_without_code_leaves_the_result_unwritten():
    _, ri32 = write_code((1, 2, 1, 2, 1), [[(1, 1.0, [(1, 2.0)])]] * 4, ncodeatom=0)
    assert (ri32 == FILL).all()
