"""Weighted sums of operands into a dense result, run through the whole
calling order (sizes, clears, counts, prefix sums, fills, shift) and checked
against a direct computation; and the any-code test."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32
from stacks import FILL, Stacks, read_elements, result_stacks


@pytest.mark.parametrize("init,n,counts,expected", [
    (False, 3, (0, 1, 0), True),
    (False, 3, (0, -2, 0), False),
    (True, 2, (0, 0), True),
    (False, 0, (), False),
    (False, 2, (0, 0, 5), False),          # only the first n counts matter
])
def test_any_code(init, n, counts, expected):
    assert fr._c_closure_517(init, n, i32(*counts) if counts else None) is expected


def weighted(terms, w, own_code, anycode):
    out = []
    for t in terms:
        term = (t[0], t[1] * w)
        if own_code and anycode:
            term += (t[2] + [(2, w), (5,)],)
        elif anycode:
            term += ([(2, 0.0)],)
        out.append(term)
    return out


def expected_sum(operands, size, anycode):
    result = [[] for _ in range(size)]
    for elements, sp, w in operands:
        own_code = any(len(t) > 2 for e in elements for t in e)
        for k, e in enumerate(elements):
            result[sp[k] if sp is not None else k] += weighted(e, w, own_code, anycode)
    return result


def dense_sum(operands, size):
    """Runs the passes for [(elements, sp or None, weight)] into `size` elements."""
    stacks = Stacks()
    ops = [stacks.push(e, sp=sp) for e, sp, _ in operands]
    wi32, wi64, wf64 = stacks.arrays()
    n = len(ops)
    table = lambda field: i32(*[getattr(op, field) for op in ops])
    ncodeatom, nelem, ptr_base, sp_base = table("ncodeatom"), table("nelem"), table("ptr"), table("sp")
    w = f64(*[weight for _, _, weight in operands])
    anycode = fr._c_closure_517(False, n, ncodeatom)
    natom, nterm = fr._c_closure_518(anycode, n, ncodeatom, table("nnz"), 0, 0)

    res = result_stacks(300)
    ri32, ri64, rf64 = res
    xi32 = np.full(40, FILL, np.int32)
    rptr, xatom, rcodeptr, rcode = 5, 3, 100, 200
    fr._c_closure_521(ri32, size, rptr)
    fr._c_closure_522(int(anycode), size, xatom, xi32)
    for iop, (_, sp, _) in enumerate(operands):
        if sp is None:
            fr._c_closure_524(anycode, table("codeptr"), iop, ncodeatom, nelem, ptr_base, ri32, rptr,
                              wi32, xatom, xi32)
        else:
            fr._c_closure_523(anycode, table("codeptr"), iop, ncodeatom, nelem, ptr_base, ri32, rptr,
                              sp_base, wi32, wi64, xatom, xi32)
    fr._c_closure_525(ri32, size, rptr)
    fr._c_closure_526(int(anycode), size, xatom, xi32)
    assert ri32[rptr + size] == nterm
    if anycode:
        assert xi32[xatom + size] == natom
    ri32[rcodeptr] = 0
    fill = [table("cconst"), table("code"), table("codeptr"), table("cof"), None, ncodeatom, nelem,
            table("nidxs"), ptr_base, 0, rcode, rcodeptr, 150, rf64, ri32, ri64, 0, rptr]
    for iop, (_, sp, _) in enumerate(operands):
        fill[4] = iop
        if sp is None:
            fr._c_closure_528(anycode, *fill, w, wf64, wi32, wi64, xatom, xi32)
        else:
            fr._c_closure_527(anycode, *fill, sp_base, w, wf64, wi32, wi64, xatom, xi32)
    fr._c_closure_529(ri32, size, rptr)
    ri32[rptr] = 0
    got = read_elements(res, size, rptr, 0, 150, code=(rcodeptr, rcode, 0) if anycode else None)
    return got, anycode, xi32, (natom, nterm), ri32


CODED = [[(1, 1.0, [(1, 4.0)])], [], [(2, 2.0, []), (3, -1.0, [(2, 5.0), (1, 0.0)])], [(4, 0.5, [])]]
PLAIN = [[(7, 1.0)], [(7, 3.0), (8, 1.0)], [], [(9, -2.0)]]


@pytest.mark.parametrize("operands", [
    [(PLAIN, None, 2.0), (PLAIN, None, -1.0)],                               # no code anywhere
    [(CODED, None, 2.0), (PLAIN, None, 1.0)],
    [(PLAIN[:2], [1, 3], 0.5), (CODED, None, 1.0), (CODED[2:], [0, 3], -3.0)],
    [([[(5, 1.0), (6, 1.0), (7, 1.0)]], [2], 1.0), (CODED, None, 1.0)],     # three zero programs
    [([], [], 4.0), (PLAIN, None, 1.0)],                                     # an operand without elements
])
def test_dense_sum(operands):
    got, anycode, _, _, _ = dense_sum(operands, 4)
    assert got == expected_sum(operands, 4, anycode)


def test_terms_on_one_variable_stay_separate_in_operand_order():
    got, _, _, _, _ = dense_sum([([[(7, 1.5)]], None, 2.0), ([[(7, 4.0)]], None, -1.0)], 1)
    assert got == [[(7, 3.0), (7, -4.0)]]


def test_without_code_the_atom_counts_are_never_touched():
    got, anycode, xi32, (natom, nterm), _ = dense_sum([(PLAIN, None, 1.0), (PLAIN[1:], [0, 1, 3], 1.0)], 5)
    assert not anycode and natom == 0 and nterm == 7
    assert (xi32 == FILL).all()
    assert got[2] == [] and got[4] == []                     # untouched elements are empty


def test_sizes_of_weighted_code():
    # anycode: an operand with code adds its atoms + 2 per term, one without 1 per term.
    assert fr._c_closure_518(True, 2, i32(3, 0), i32(2, 4), 10, 1) == (10 + 3 + 4 + 4, 1 + 6)
    assert fr._c_closure_518(False, 2, i32(3, 0), i32(2, 4), 10, 1) == (10, 7)


def test_clears_prefix_sums_and_shift_of_short_ranges():
    a = i32(5, 5, 5)
    fr._c_closure_521(a, -1, 0)
    fr._c_closure_525(a, 0, 0)
    fr._c_closure_529(a, 0, 0)
    fr._c_closure_522(0, 2, 0, a)
    fr._c_closure_526(0, 2, 0, a)
    assert a.tolist() == [5, 5, 5]
    fr._c_closure_526(1, 2, 0, a)
    assert a.tolist() == [5, 10, 15]
    fr._c_closure_529(a, 2, 0)
    assert a.tolist() == [5, 5, 10]
