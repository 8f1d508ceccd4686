"""Parameter matrix times expression from the left, element-wise and inner
products with parameter arrays, and scaling by parameters; results are
checked by value against the definitions."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import PARAMS, RESULT as R, Stacks, value, well_formed

from test_parameter_products import check, place_x, scaled, x_terms


def place_pattern(st, entries, columns):
    """{(i, k): parameter} as a pattern at xi64 0 and numbers at xi32 100."""
    keys = sorted(i * columns + k for i, k in entries)
    st.xi64[0:len(keys)] = keys
    st.xi32[100:100 + len(keys)] = [entries[divmod(q, columns)] for q in keys]
    return len(keys)


def test_column_sort_of_an_operand():
    wi32, xi32 = i32(9, 3), np.full(12, -1, np.int32)
    fr._c_closure_381(4, 0, 0, wi32, i64(5, 1, 4, 2), xi32, 0, 6)
    assert xi32[0:4].tolist() == [1, 2, 0, 3] and xi32[6:10].tolist() == [0, 2, 4, 4]
    with pytest.raises(ValueError, match="Division by zero in argument 'wi32'"):
        fr._c_closure_381(1, 0, 0, i32(9, 0), i64(5), xi32, 0, 6)


NP, NX = 3, 2       # P is 2 x NP, X is NP x NX
LEFT = {(0, 1): 1, (0, 2): 2, (1, 0): 3, (1, 2): 4}


def left_expected(terms, entries, have, sparse):
    want = {}
    for i in sorted({i for i, _ in entries}):
        for j in range(NX):
            pairs = [(k, p) for (ii, k), p in sorted(entries.items()) if ii == i and NX * k + j in have]
            if pairs or not sparse:
                want[NX * i + j] = [t for k, p in pairs for t in scaled(terms[NX * k + j], p)]
    return want


def operand(st, stored, programs=True, seed=0, size=NP * NX):
    rng = np.random.default_rng(seed)
    terms = {u: [(100 + 10 * u + v, 1.0 + v, [(1, float(u % 5))] if programs and (u + v) % 3 else [])
                 if programs else (100 + 10 * u + v, 1.0 + v) for v in range(int(rng.integers(0, 3)))]
             for u in range(size)}
    return terms, place_x(st, terms, stored)


@pytest.mark.parametrize("stored", [None, [0, 1, 3, 4], [1, 2, 5]])
def test_parameter_matrix_times_expression(stored):
    st = Stacks()
    terms, x = operand(st, stored)
    nP = place_pattern(st, LEFT, NP)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    st.rf64[R["cof"]:R["cof"] + 50] = 0.0                     # the caller zeroes cof
    if stored is None:
        count = fr._c_closure_378(x["codeptr"], NX, x["programs"], NP, nP, x["ptrb"], 0, 0, 0, st.wi32, st.xi64, 0)
        fill = fr._c_closure_380(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], NX, 0, 0, x["programs"],
                                 x["subj"], 0, NP, 100, nP, x["ptrb"], R["cconst"], R["code"], R["codeptr"], st.rf64,
                                 st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], st.wf64, st.wi32, st.wi64, st.xi32,
                                 st.xi64, 0)
        assert count == (fill[0], fill[1], fill[3]) and fill[2] == nP
    else:
        n = len(stored)
        shape = st.put("wi32", [NP, NX])
        fr._c_closure_381(n, shape, x["sp"], st.wi32, st.wi64, st.xi32, 200, 300)
        count = fr._c_closure_382(x["codeptr"], NX, x["programs"], n, NP, nP, x["ptrb"], 0, 0, 0, x["sp"],
                                  st.wi32, st.wi64, st.xi32, st.xi64, 200, 0)
        fill = fr._c_closure_385(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], NX, 0, x["programs"], n,
                                 x["subj"], 0, NP, 100, nP, 0, x["ptrb"], R["cconst"], R["code"], R["codeptr"],
                                 st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], x["sp"], st.wf64, st.wi32,
                                 st.wi64, st.xi32, st.xi64, 200, 0)
        assert count == fill[:3] and fill[3] == nP
    check(st, fill[1], left_expected(terms, LEFT, set(stored or range(NP * NX)), stored is not None))


def test_left_product_edges():
    st = Stacks()
    terms, x = operand(st, None, programs=False)
    # Row runs are found in 64 bits: rows 3000 and 3001 of a wide P.
    wide = 2**20
    st.xi64[0:3] = [3000 * wide, 3000 * wide + 1, 3001 * wide]
    st.xi32[100:103] = [1, 2, 3]
    count = fr._c_closure_378(0, 1, 0, wide, 3, x["ptrb"], 0, 0, 0, st.wi32, st.xi64, 0)
    fill = fr._c_closure_380(0, 0, 0, 0, x["cof"], 1, 0, 0, 0, x["subj"], 0, wide, 100, 3, x["ptrb"], 0, 0, 0,
                             st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], st.wf64, st.wi32, st.wi64,
                             st.xi32, st.xi64, 0)
    assert count == (fill[0], 2, fill[3]) and st.ri64[R["sp"]:R["sp"] + 2].tolist() == [3000, 3001]
    # NX = 0: no element, the entry position still reaches the end.
    assert fr._c_closure_380(0, 0, 0, 0, x["cof"], 0, 4, 0, 0, x["subj"], 5, wide, 100, 3, x["ptrb"], 0, 0, 0,
                             st.rf64, st.ri32, st.ri64, 0, 0, 0, st.wf64, st.wi32, st.wi64, st.xi32, st.xi64,
                             0) == (0, 4, 3, 5)
    # An empty range writes nothing.
    assert fr._c_closure_385(0, 0, 1, 0, x["cof"], 2, 2, 0, 0, x["subj"], 3, 2, 100, 2, 5, x["ptrb"], 0, 0, 0,
                             st.rf64, st.ri32, st.ri64, 0, 0, 0, 0, st.wf64, st.wi32, st.wi64, st.xi32, st.xi64,
                             200, 0) == (1, 2, 3, 5)


def test_single_contribution_from_a_dense_table():
    st = Stacks()
    x = st.operand([[], [(5, 2.0), (6, -1.0)]])
    st.xi32[0:4] = [10, 11, 12, 13]                       # 2 x 2 table of parameter numbers
    atoms, terms = fr._c_closure_377(0, 0, 4, 0, x["cof"], 1, 1, x["ptrb"], 1, 0, x["subj"], 7, 2, 0, 0,
                                     R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64,
                                     R["subj"], st.wf64, st.wi32, st.wi64, st.xi32)
    assert (atoms, terms) == (4 + 6, 7 + 2)
    assert st.rf64[R["cof"] + 7:R["cof"] + 9].tolist() == [0.0, 0.0]
    assert st.rf64[R["cconst"] + 5] == 13.0                # row 1, column 1


ARRAY = {1: 2, 3: 5, 4: 7, 8: 1}        # index -> parameter


def array_passes(st, x, stored, elementwise):
    keys = sorted(ARRAY)
    st.xi64[0:len(keys)] = keys
    st.xi32[100:100 + len(keys)] = [ARRAY[k] for k in keys]
    n, sparse = len(keys), stored is not None
    nstored = len(stored) if sparse else 0
    common = (x["cconst"], x["code"], 0, x["codeptr"], x["cof"])
    if elementwise:
        count = fr._c_closure_365(x["codeptr"], sparse, x["programs"], nstored, n, 0, x["ptrb"], 0, 9, 0, x["sp"],
                                  st.wi32, st.wi64, st.xi64)
        if sparse:
            fill = fr._c_closure_368(*common, 0, 0, x["programs"], nstored, x["subj"], 0, 0, 100, n, 0, x["ptrb"],
                                     R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64,
                                     R["subj"], R["ptrb"], R["sp"], x["sp"], st.wf64, st.wi32, st.wi64, st.xi32,
                                     st.xi64)
            assert fill[1] == nstored or fill[4] == n
            return count, (fill[0], fill[2], fill[3])
        fill = fr._c_closure_369(*common, x["programs"], x["subj"], 0, 100, n, 0, x["ptrb"], R["cconst"], R["code"],
                                 R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"],
                                 st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
        return count, (fill[0], n, fill[1])
    count = fr._c_closure_361(x["codeptr"], sparse, x["programs"], nstored, n, 0, x["ptrb"], 0, 0, x["sp"],
                              st.wi32, st.wi64, st.xi64)
    if sparse:
        fill = fr._c_closure_363(*common, 0, x["programs"], nstored, x["subj"], 0, 0, 100, n, 0, x["ptrb"],
                                 R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64,
                                 R["subj"], x["sp"], st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
        return count, (fill[0], fill[2])
    fill = fr._c_closure_364(*common, x["programs"], x["subj"], 0, 100, n, 0, x["ptrb"], R["cconst"], R["code"],
                             R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, R["subj"], st.wf64, st.wi32,
                             st.wi64, st.xi32, st.xi64)
    return count, fill


@pytest.mark.parametrize("stored", [None, [0, 1, 4, 5, 8], [2, 6]])
@pytest.mark.parametrize("elementwise", [True, False])
def test_products_with_a_parameter_array(stored, elementwise):
    st = Stacks()
    terms, x = operand(st, stored, seed=3, size=9)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count, fill = array_passes(st, x, stored, elementwise)
    have = set(stored if stored is not None else range(9))
    pairs = [(u, p) for u, p in sorted(ARRAY.items()) if u in have and u in terms]
    if elementwise:
        if stored is None:
            assert count == (fill[0], len(ARRAY), fill[2])     # the dense count sets the elements to n
        else:
            assert count == (fill[0], 9 + len(pairs), fill[2]) and fill[1] == len(pairs)
        check(st, len(pairs), {u: scaled(terms[u], p) for u, p in pairs})
    else:
        assert count == fill
        st.ri32[R["ptrb"] + 1] = fill[1]
        (element,) = st.result(1)
        want = [t for u, p in pairs for t in scaled(terms[u], p)]
        assert [value(t, PARAMS) for t in element] == pytest.approx([v for _, v in want])


def test_sparse_merge_start_at_its_end():
    st = Stacks()
    _, x = operand(st, [1, 3])
    assert fr._c_closure_363(0, 0, 4, 0, x["cof"], 2, 0, 2, x["subj"], 5, 0, 100, 0, 0, x["ptrb"], 0, 0, 0, 0,
                             st.rf64, st.ri32, st.ri64, 0, x["sp"], st.wf64, st.wi32, st.wi64, st.xi32,
                             st.xi64) == (4, 2, 5, 0)


def test_scaling_a_whole_expression():
    st = Stacks()
    x = st.operand([[(4, 1.0), (5, 2.0)], [(6, -1.0)]], sp=[2, 7], shape=[9])
    st.rf64[:] = 5.0
    fr._c_closure_344(x["cconst"], x["code"], x["cof"], 0, x["subj"], 3, 7, x["ptrb"], 0, R["cconst"], R["code"],
                      R["codeptr"], R["cof"], st.rf64, False, st.ri32, st.ri64, 1, 1, 2, R["subj"], 3, R["ptrb"],
                      R["shape"], R["sp"], x["shape"], x["sp"], st.wf64, st.wi32, st.wi64)
    assert st.ri32[R["codeptr"]:R["codeptr"] + 4].tolist() == [0, 3, 6, 9]
    assert st.ri32[R["ptrb"]:R["ptrb"] + 3].tolist() == [0, 2, 3] and st.ri32[R["shape"]] == 9
    assert st.ri64[R["sp"]] == -7 and st.rf64[R["cof"] + 3] == 5.0
    got = st.result(2)
    assert [[(t[0], t[1], value(t, PARAMS)) for t in e] for e in got] == [
        [(4, 0.0, 1.0 * PARAMS[7]), (5, 0.0, 2.0 * PARAMS[7])], [(6, 0.0, -PARAMS[7])]]
    assert got[0][0][2][:2] == [(2, 1.0), (1, 7.0)]

    st = Stacks()
    x = st.operand([[(4, 1.0, [(1, 2.0)]), (5, 2.0, [])]], sp=[3], programs=True, shape=[5])
    fr._c_closure_344(x["cconst"], x["code"], x["cof"], 1, x["subj"], 2, 1, x["ptrb"], x["codeptr"], R["cconst"],
                      R["code"], R["codeptr"], R["cof"], st.rf64, True, st.ri32, st.ri64, 0, 1, 1, R["subj"], 2,
                      R["ptrb"], R["shape"], R["sp"], x["shape"], x["sp"], st.wf64, st.wi32, st.wi64)
    st.ri32[R["codeptr"]] = 0
    got, sp = st.result(1, sparse=True)
    assert sp == [3]
    assert all(well_formed(t[2]) for t in got[0])
    assert [value(t, PARAMS) for t in got[0]] == pytest.approx([(1.0 + PARAMS[2]) * PARAMS[1], 2.0 * PARAMS[1]])


@pytest.mark.parametrize("flag,per_term", [(0, 3), (-1, 5), (2, 5)])
def test_programs_for_a_parameter_list(flag, per_term):
    st = Stacks()
    x = st.operand([[(1, 0.5, [(2, 1.0)]), (2, 1.5, [(2, 2.0)]), (3, -1.0, [(2, 3.0)])]], programs=True)
    st.xi32[0:2] = [4, 6]
    st.ri32[R["codeptr"]] = 0
    fr._c_closure_343(x["cconst"], x["code"], x["cof"], flag, 3, 0, x["codeptr"], R["cconst"], R["code"],
                      R["codeptr"], st.rf64, st.ri32, 2, st.wf64, st.wi32, st.xi32)
    assert st.ri32[R["codeptr"]:R["codeptr"] + 7].tolist() == [per_term * k for k in range(7)]
    params = [st.rf64[R["cconst"] + per_term * j + per_term - 2] for j in range(6)]
    assert params == [4.0] * 3 + [6.0] * 3
    assert st.ri64[R["subj"]] == -7


def test_block_repeat_marks_and_multiples():
    ri64 = np.full(8, 1, np.int64)
    fr._c_closure_342(1, 2, ri64, 3, 1, i64(0, 10, 20))
    assert ri64.tolist() == [1, 10, 20, 10, 20, 10, 20, 1]
    fr._c_closure_342(0, 2, ri64, 0, 0, None)
    fr._c_closure_341(ri64, 6, 2)
    fr._c_closure_341(ri64, 0, 0)
    assert ri64.tolist() == [1, 10, 20, 10, 20, 10, -999, -999]
    ri32 = np.full(5, -1, np.int32)
    fr._c_closure_340(3, ri32, 3, 1)
    assert ri32.tolist() == [-1, 0, 3, 6, 9]
    fr._c_closure_340(3, ri32, 0, 0)
    fr._c_closure_340(3, ri32, -1, 4)
    assert ri32.tolist() == [0, 0, 3, 6, 9]
