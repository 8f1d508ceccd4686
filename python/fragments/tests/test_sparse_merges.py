"""Weighted merges of sparse operands (n operands with a sizing pass, and two
operands in one call), checked against a direct computation."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32
from stacks import FILL, Stacks, read_elements, result_stacks


def weighted(terms, w, own_code, result_code):
    out = []
    for t in terms:
        term = (t[0], t[1] * w)
        if own_code:
            term += (t[2] + [(2, w), (5,)],)
        elif result_code:
            term += ([(2, 0.0)],)
        out.append(term)
    return out


def expected_merge(operands, result_code, any_own_code=True):
    merged = {}
    for elements, sp, w in operands:
        own_code = any_own_code and any(len(t) > 2 for e in elements for t in e)
        for index, e in zip(sp, elements):
            merged.setdefault(index, []).extend(weighted(e, w, own_code, result_code))
    return dict(sorted(merged.items()))


def merge(operands, anycode=None):
    stacks = Stacks()
    ops = [stacks.push(e, sp=sp) for e, sp, _ in operands]
    wi32, wi64, wf64 = stacks.arrays()
    n = len(ops)
    table = lambda field: i32(*[getattr(op, field) for op in ops])
    if anycode is None:
        anycode = fr._c_closure_517(False, n, table("ncodeatom"))
    natom, nout, nterm = fr._c_closure_519(anycode, n, table("ncodeatom"), table("nelem"), table("nnz"),
                                           0, 0, 0, table("sp"), wi64)
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    rptr, rcodeptr, rsp = 0, 100, 250
    ri32[rptr] = 0
    ri32[rcodeptr] = 0
    fr._c_closure_530(anycode, table("cconst"), table("code"), table("codeptr"), table("cof"), n,
                      table("ncodeatom"), table("nelem"), table("nidxs"), table("ptr"), 0, 200, rcodeptr,
                      150, rf64, ri32, ri64, 0, rptr, rsp, table("sp"), f64(*[w for _, _, w in operands]),
                      wf64, wi32, wi64)
    got = read_elements(res, nout, rptr, 0, 150, code=(rcodeptr, 200, 0) if anycode else None)
    written = (ri32[rcodeptr + nterm] if anycode else 0, ri32[rptr + nout])
    assert ri64[rsp + nout] == FILL and written == (natom, nterm)
    return dict(zip(ri64[rsp:rsp + nout].tolist(), got)), anycode


A = ([[(1, 1.0, [(1, 2.0)])], [(2, 2.0, [])], [(3, 3.0, [(1, 0.0)]), (4, 1.0, [])]], [0, 4, 9], 2.0)
B = ([[(5, 1.0)], [(6, -1.0)], []], [1, 4, 11], -1.0)
C = ([[(7, 0.5)], [(8, 0.25)]], [4, 9], 4.0)


@pytest.mark.parametrize("operands", [
    [A, B, C],
    [B, C],                                       # no code
    [B, ([], [], 1.0), C],                        # an operand without elements
    [C, C],                                       # equal at every index
    [([[(1, 1.0)], [(2, 1.0)]], [0, 2], 1.0), ([[(3, 1.0)], [(4, 1.0)]], [1, 3], 1.0)],   # disjoint
])
def test_merge_of_n_operands(operands):
    got, anycode = merge(operands)
    assert got == expected_merge(operands, anycode)


def test_merge_without_code_writes_no_code_even_for_an_operand_with_code():
    got, _ = merge([A, B], anycode=False)
    assert got == expected_merge([A, B], False, any_own_code=False)


def test_merge_of_no_operands():
    assert fr._c_closure_519(True, 0, None, None, None, 3, 4, 5, None, None) == (3, 4, 5)
    fr._c_closure_530(True, None, None, None, None, 0, None, None, None, None, 0, 0, 0, 0, None, None,
                      None, 0, 0, 0, None, None, None, None, None)


def merge_two(x1, x2, rncodeatom):
    stacks = Stacks()
    o1, o2 = stacks.push(x1[0], sp=x1[1]), stacks.push(x2[0], sp=x2[1])
    wi32, wi64, wf64 = stacks.arrays()
    res = result_stacks(300)
    ri32, ri64, rf64 = res
    fr._c_closure_515(o1.cconst, o2.cconst, o1.code, o2.code, o1.codeptr, o2.codeptr, o1.cof, o2.cof,
                      x1[2], x2[2], o1.ncodeatom, o2.ncodeatom, o1.nelem, o2.nelem, o1.nidxs, o2.nidxs,
                      o1.ptr, o2.ptr, 0, 200, 100, 150, rf64, ri32, ri64, rncodeatom, 0, 0, 250, o1.sp,
                      o2.sp, wf64, wi32, wi64)
    nout = len(set(x1[1]) | set(x2[1]))
    assert ri32[0] == 0 and ri32[100] == (0 if rncodeatom > 0 else FILL)
    got = read_elements(res, nout, 0, 0, 150, code=(100, 200, 0) if rncodeatom > 0 else None)
    return dict(zip(ri64[250:250 + nout].tolist(), got))


@pytest.mark.parametrize("x1,x2", [(A, B), (B, A), (([], [], 1.0), C), (C, ([], [], 1.0)), (C, C)])
def test_merge_of_two_operands(x1, x2):
    assert merge_two(x1, x2, 1) == expected_merge([x1, x2], True)


def test_merge_of_two_writes_code_of_an_operand_with_code_whatever_the_result_says():
    stacks = Stacks()
    o1, o2 = stacks.push(A[0], sp=A[1]), stacks.push(B[0], sp=B[1])
    wi32, wi64, wf64 = stacks.arrays()
    ri32, ri64, rf64 = result_stacks(300)
    ri32[100] = 0
    fr._c_closure_515(o1.cconst, o2.cconst, o1.code, o2.code, o1.codeptr, o2.codeptr, o1.cof, o2.cof,
                      2.0, -1.0, o1.ncodeatom, o2.ncodeatom, o1.nelem, o2.nelem, o1.nidxs, o2.nidxs,
                      o1.ptr, o2.ptr, 0, 200, 100, 150, rf64, ri32, ri64, 0, 0, 0, 250, o1.sp, o2.sp, wf64,
                      wi32, wi64)
    # Element 0 (index 0) holds A's term with its code, element 2 (index 4)
    # A's term then B's, which has no code and no code pointer entry.
    assert ri32[0:6].tolist() == [0, 1, 2, 4, 6, 6]
    assert ri32[100:103].tolist() == [0, 3, FILL] and ri32[103] == 5
    assert [ri32[200 + a] for a in range(5)] == [1, 2, 5, 2, 5]
