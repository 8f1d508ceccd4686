"""The parameterized-row store: count, reserve, store, evaluate, remove, and
capacity growth."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, index_message, short_message


def make_batch(rows):
    """rows: list of rows, each a list of (variable, [(opcode, operand), ...]).
    Returns ri32 (row pointers at 0, term pointers, opcodes), rf64, ri64 and
    the offsets (row, term, opcode)."""
    terms = [t for r in rows for t in r]
    row_ptr = np.cumsum([0] + [len(r) for r in rows])
    term_ptr = np.cumsum([0] + [len(code) for _, code in terms])
    opcodes = [op for _, code in terms for op, _ in code]
    operands = [x for _, code in terms for _, x in code]
    term_off = len(row_ptr)
    op_off = term_off + len(term_ptr)
    ri32 = np.array(list(row_ptr) + list(term_ptr) + opcodes, np.int32)
    return ri32, np.array(operands, np.float64), np.array([v for v, _ in terms], np.int64), (0, term_off, op_off)


P0 = [(1, 0.0)]                      # push param_value[0]
ROWS = [
    [(3, [(2, 5.0)]), (4, P0 + [(2, 2.0), (5, 0)]), (6, [])],   # a constant, 2 p0, an empty term
    [(7, [(10, 1.0)])],                                           # only a constant term
    [],                                                           # no terms
    [(8, [(2, 1.0), (2, 2.0), (2, 3.0), (8, 3.0)]), (-1, P0)],   # a sum; a negative variable
]


def test_count_reserve_store_evaluate_round_trip():
    ri32, rf64, ri64, (row_off, term_off, op_off) = make_batch(ROWS)
    n = len(ROWS)
    entries, codes = fr._c_closure_135(op_off, term_off, n, 2, 10, row_off, ri32)
    assert (entries, codes) == (2 + 4, 10 + 3 + 0 + 4 + 1)
    nativeidxs = i32(5, 0, 1, 2)
    ptrb, ptre, code_ptr = (np.full(6, -7, np.int32) for _ in range(3))
    assert fr._c_closure_136(op_off, term_off, 10, 2, nativeidxs, n, row_off, ri32,
                             code_ptr, ptrb, ptre) == (codes, entries)
    assert (ptrb[5], ptre[5], code_ptr[5]) == (2, 4, 10)
    assert (ptrb[2], ptre[2], code_ptr[2]) == (4, 6, 13)
    assert ptrb[0] == ptre[0] == code_ptr[0] == -7                  # only constants: untouched
    code, cconst = np.zeros(codes, np.int32), np.zeros(codes)
    sizes, varidx = np.zeros(entries, np.int32), np.zeros(entries, np.int64)
    ok = fr._c_closure_137(cconst, 0, code, op_off, term_off, nativeidxs, n, 0, True, sizes, varidx,
                           row_off, rf64, ri32, ri64, code_ptr, ptrb)
    assert ok is False                                               # variable -1 stored
    assert sizes[2:].tolist() == [3, 0, 4, 1] and varidx[2:].tolist() == [4, 6, 8, -1]
    assert code[10:].tolist() == [1, 2, 5, 2, 2, 2, 8, 1]
    # Evaluate the store: rows 0 .. 5 with entries from 2.
    ptrb[ptrb < 0], ptre[ptre < 0], code_ptr[code_ptr < 0] = 0, 0, 0
    xf64 = np.full(8, 99.0)
    subi, subj, val = np.zeros(6, np.int32), np.zeros(6, np.int32), np.zeros(6)
    result = fr._c_closure_134(cconst, code, 1, sizes, f64(4.0), varidx, code_ptr, ptrb, ptre, 2, 0,
                               subi, subj, val, xf64)
    assert result == (5, 0)
    assert subi[1:5].tolist() == [2, 2, 5, 5] and subj[1:5].tolist() == [8, -1, 4, 6]
    # The empty entry emits what the entry before it left at the base.
    assert val[1:5].tolist() == [6.0, 4.0, 8.0, 8.0]


def test_evaluation_into_pairs_and_opcodes():
    # Entries: [2: 3.0]; [1: p0; 2: 2.0; 5]; [4 on +0.0]; [6 on 0.0]; [8 with 0]; [0, 7, 9, 10 on 2.0]
    code = i32(2, 1, 2, 5, 2, 4, 2, 6, 8, 2, 0, 7, 9, 10)
    cconst = f64(3.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 0.0, -2.0, 2.0, 0, 0, 0, 0)
    sizes = i32(1, 3, 2, 2, 1, 5)
    subj, val, xf64 = np.zeros(7, np.int32), np.zeros(7), np.zeros(4)
    result = fr._c_closure_25(cconst, code, i64(1, 2**32 + 5, 3, 4, 5, 6), i32(0), sizes, 1, 1,
                              f64(4.0), i32(0), i32(6), 0, 0, subj, val, xf64)
    assert result == (7, 0)
    assert subj[1:].tolist() == [1, 5, 3, 4, 5, 6]
    assert val[1:3].tolist() == [3.0, 8.0]
    assert math.copysign(1.0, val[3]) == -1.0 and val[3] == 0.0        # sign bit flipped
    assert val[4] == math.inf and val[5] == 0.0 and val[6] == 2.0
    assert fr._c_closure_25(None, None, None, i32(3), None, 4, 1, None, i32(2), i32(2), 0, 9,
                            None, None, None) == (4, 9)


@pytest.mark.parametrize("count,stack,expected", [
    (3.0, [1.0, 2.0, 4.0], [7.0]),
    (2.9, [1.0, 2.0, 4.0], [1.0, 6.0]),               # the operand is truncated
    (0.0, [1.0], [1.0, 0.0]),
    (-2.0, [1.0], [1.0, 0.0]),
])
def test_sum_of_the_top_values(count, stack, expected):
    h = len(stack)
    code = i32(*[2] * h, 8)
    cconst = f64(*stack, count)
    xf64 = np.zeros(6)
    subj, val = np.zeros(1, np.int32), np.zeros(1)
    fr._c_closure_25(cconst, code, i64(0), i32(0), i32(h + 1), 0, 1, None, i32(0), i32(1), 0, 0,
                     subj, val, xf64)
    assert xf64[:len(expected)].tolist() == expected


def test_evaluation_refuses_stack_and_parameter_overruns():
    args = lambda code, cconst, xf64: (cconst, code, i64(0), i32(0), i32(len(code)), 0, 1, f64(1.0),
                                       i32(0), i32(1), 0, 0, np.zeros(1, np.int32), np.zeros(1), xf64)
    with pytest.raises(ValueError, match=index_message("param_value")):
        fr._c_closure_25(*args(i32(1), f64(3.0), np.zeros(2)))
    with pytest.raises(ValueError, match=index_message("param_value")):
        fr._c_closure_25(*args(i32(1), f64(math.nan), np.zeros(2)))
    with pytest.raises(ValueError, match=index_message("xf64")):
        fr._c_closure_25(*args(i32(2, 2, 2), f64(1, 1, 1), np.zeros(2)))
    with pytest.raises(ValueError, match=index_message("xf64")):
        fr._c_closure_25(*args(i32(3), f64(0), np.zeros(2)))           # underflow below the base


def test_store_maintenance():
    sizes = i32(3, 0, 4, 1)
    ptrb, ptre, code_ptr = i32(0, 2, 4), i32(2, 4, 4), i32(0, 3, 8)
    assert fr._c_closure_139(1, 1, sizes, ptrb, ptre) == 6
    assert fr._c_closure_139(1, 2, sizes, ptrb, ptre) == 1
    with pytest.raises(TypeError):
        fr._c_closure_139(1, 2, sizes, ptrb, None)
    assert fr._c_closure_138(20, i32(1, 1, 2), sizes, ptrb, ptre, 9) == (15, 7)
    assert ptrb.tolist() == [0, 0, 0] and ptre.tolist() == [2, 0, 0] and code_ptr.tolist() == [0, 3, 8]
    assert fr._c_closure_138(20, i32(0), sizes, None, ptre, 9) == (20, 9)
    assert fr._c_closure_144(9, i32(0, 0, 2), 1, code_ptr, ptrb, ptre) == 7
    assert ptre.tolist() == [0, 0, 0]
    ptrb2, ptre2 = i32(1), i32(3)
    assert fr._c_closure_144(9, i32(0), 1, None, ptrb2, ptre2) == 9
    assert (ptrb2[0], ptre2[0]) == (1, 3)


@pytest.mark.parametrize("name,args,expected", [
    (143, (5, 8, 10), 20),
    (143, (2, 8, 10), 10),
    (142, (8, 10, 5), 20),
    (141, (11, 3), 12),
    (141, (10, 10), 10),
    (140, (3, 11), 12),
    (140, (0, -1), 0),                  # fits at once, whatever the capacity
])
def test_capacity_growth(name, args, expected):
    assert getattr(fr, f"_c_closure_{name}")(*args) == expected


@pytest.mark.parametrize("name,args", [
    (141, (5, 0)), (140, (-3, 5)), (141, (2**31 - 1, 2**30 + 1)), (143, (1, 2**31 - 1, 2**30)),
])
def test_capacity_that_cannot_grow_is_refused(name, args):
    with pytest.raises(ValueError, match="Capacity cannot grow to the demand in argument 'capacity'"):
        getattr(fr, f"_c_closure_{name}")(*args)
