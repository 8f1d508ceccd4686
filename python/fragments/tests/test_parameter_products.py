"""Products of expressions with parameter matrices (X*P and the diagonals of
X*P and P*X), and the bucket sort that orders a pattern by column. Results
are checked by value: every result term's coefficient must be the operand
term's whole coefficient times its parameter."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import PARAMS, RESULT as R, Stacks, value, well_formed

K = 3          # X's columns (the pairing factor)
ROWS = 3       # X's rows
C = 2          # P's columns


def x_terms(rng, programs):
    """Terms of every element of a ROWS x K operand: 0 to 2 each, with
    programs of 0 to 3 atoms."""
    out = {}
    for u in range(ROWS * K):
        terms = []
        for v in range(int(rng.integers(0, 3))):
            prog = [[], [(1, float(rng.integers(0, 5)))], [(2, 1.5), (1, 2.0), (3,)]][int(rng.integers(0, 3))]
            terms.append((100 + 10 * u + v, float(rng.choice([1.0, -2.0, 0.5])), prog) if programs
                         else (100 + 10 * u + v, float(rng.choice([1.0, -2.0, 0.5]))))
        out[u] = terms
    return out


def place_x(st, terms, stored):
    idx = sorted(terms) if stored is None else stored
    x = st.operand([terms[u] for u in idx], sp=None if stored is None else list(stored),
                   programs=any(len(t) > 2 for e in terms.values() for t in e))
    x["programs"] = 1 if x["codeptr"] else 0
    return x


def place_p(st, entries, c=C):
    """A parameter matrix {(i, j): parameter} at xi64 0 (keys) and xi32 100
    (numbers), with its column-sorted list at xi32 200, made by the bucket
    sort kernels (counters at xi32 300)."""
    keys = sorted(i * c + j for i, j in entries)
    st.xi64[0:len(keys)] = keys
    st.xi32[100:100 + len(keys)] = [entries[divmod(k, c)] for k in keys]
    fr._c_closure_370(c, 300, st.xi32)
    fr._c_closure_371(c, len(keys), 300, 0, st.xi32, st.xi64)
    fr._c_closure_372(c, 300, st.xi32)
    fr._c_closure_373(c, len(keys), 200, 300, 0, st.xi32, st.xi64)
    return len(keys)


def check(st, nelem, want, first=0):
    """Compares the result with {key: [(variable, value)]}."""
    got, sp = st.result(nelem, sparse=True, first=first)
    assert sp == list(want)
    for key, element in zip(sp, got):
        assert [t[0] for t in element] == [v for v, _ in want[key]]
        assert [value(t, PARAMS) for t in element] == pytest.approx([x for _, x in want[key]])
        for t in element:
            assert t[1] == 0.0 and well_formed(t[2])


def scaled(terms, p):
    return [(t[0], value(t, PARAMS) * PARAMS[p]) for t in terms]


ENTRIES = {(0, 0): 1, (0, 1): 2, (1, 1): 3, (2, 0): 4, (2, 1): 5}     # P is K x C
STORED = [0, 2, 4, 5, 7]


def test_bucket_sort_steps():
    xi32, keys = np.full(20, -1, np.int32), i64(5, 7, 9, 10, 12)
    fr._c_closure_345(3, 0, xi32)
    fr._c_closure_354(3, 5, 0, 0, xi32, keys)
    fr._c_closure_347(3, 0, xi32)
    assert xi32[0:4].tolist() == [0, 2, 4, 5]
    fr._c_closure_356(3, 5, 4, 0, 0, xi32, keys)
    assert xi32[4:9].tolist() == [2, 4, 1, 3, 0] and xi32[0:4].tolist() == [2, 4, 5, 5]
    xi32[:] = -1
    fr._c_closure_353(0, 0, xi32)
    fr._c_closure_353(-1, 5, xi32)
    assert xi32[0:2].tolist() == [0, -1] and xi32[4] == -1
    xi32[0:3] = [1, 2, 3]
    fr._c_closure_355(1, 0, xi32)
    assert xi32[0:3].tolist() == [1, 2, 3]
    fr._c_closure_355(3, 0, xi32)
    assert xi32[0:3].tolist() == [1, 3, 6]
    with pytest.raises(ValueError, match="Division by zero in argument 'm'"):
        fr._c_closure_371(0, 1, 0, 0, xi32, keys)


@pytest.mark.parametrize("args,expected", [
    ((3, 5, 0, i32(2, 3, 4)), 120), ((0, 5, 0, None), 5), ((2, 5, 0, i32(0, 9)), 0),
    ((2, 1, 0, i32(-2, 3)), -6), ((2, 1, 0, i32(65536, 65536)), 2**32),
])
def test_factor_products(args, expected):
    assert fr._c_closure_366(*args) == expected == fr._c_closure_362(*args)


def product_passes(st, x, nq, sparse):
    nstored = x["nelem"] if sparse else 0
    if sparse:
        count = fr._c_closure_375(x["codeptr"], K, x["programs"], nstored, C, nq, 200, 0, x["ptrb"], 0, 0, 0,
                                  x["sp"], st.wi32, st.wi64, st.xi32, st.xi64)
    else:
        count = fr._c_closure_374(x["codeptr"], ROWS, K, x["programs"], C, nq, 200, 0, x["ptrb"], 0, 0, 0,
                                  st.wi32, st.xi32, st.xi64)
    fill = fr._c_closure_376(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], ROWS, K, 0, sparse, x["programs"],
                             nstored, x["subj"], 0, C, 100, nq, 200, 0, x["ptrb"], R["cconst"], R["code"],
                             R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"],
                             x["sp"], st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
    return count, fill


@pytest.mark.parametrize("sparse", [False, True])
@pytest.mark.parametrize("programs", [False, True])
def test_expression_times_parameter_matrix(sparse, programs):
    terms = x_terms(np.random.default_rng(1), programs)
    st = Stacks()
    stored = STORED if sparse else None
    x = place_x(st, terms, stored)
    nq = place_p(st, ENTRIES)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count, fill = product_passes(st, x, nq, sparse)
    assert count == fill
    have = set(stored or range(ROWS * K))
    want = {}
    for r in range(ROWS):
        for j in range(C):
            pairs = [(i, p) for (i, jj), p in sorted(ENTRIES.items()) if jj == j and r * K + i in have]
            if pairs or not sparse:
                want[r * C + j] = [t for i, p in pairs for t in scaled(terms[r * K + i], p)]
    check(st, fill[1], want)
    if not programs:
        assert all(len(t[2]) == 3 for e in st.result(fill[1]) for t in e)


def test_parameter_term_layout():
    st = Stacks()
    x = st.operand([[(9, 2.5, [(1, 4.0), (2, 1.0), (3,)])], [(8, 1.0, [])]], programs=True)
    nq = place_p(st, {(0, 0): 7, (1, 0): 6}, c=1)
    fr._c_closure_376(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], 1, 2, 0, False, 1, 0, x["subj"], 0, 1,
                      100, nq, 200, 0, x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32,
                      st.ri64, R["subj"], R["ptrb"], R["sp"], 0, st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    (element,) = st.result(1)
    (v0, c0, p0), (v1, c1, p1) = element
    assert (v0, c0) == (9, 0.0) and [a[0] for a in p0] == [2, 1, 2, 3, 3, 1, 5]
    assert p0[0][1] == 2.5 and p0[5][1] == 7.0
    assert [a[0] for a in p1] == [2, 2, 3, 1, 5] and p1[1][1] == 0.0   # empty program as (2, 0.0)


def test_empty_parameter_matrix():
    st = Stacks()
    x = place_x(st, x_terms(np.random.default_rng(2), False), STORED)
    for sparse in (False, True):
        assert product_passes(st, x, 0, sparse) == ((0, 0, 0), (0, 0, 0))
    count = fr._c_closure_375(0, K, 0, x["nelem"], C, 0, 200, 0, x["ptrb"], 4, 5, 6, x["sp"], st.wi32, st.wi64,
                              st.xi32, st.xi64)
    assert count == (4, 5, 6) and st.ri64[R["subj"]] == -7


def diagonal_x_p(terms, entries, have, sparse):
    """Element j = sum over entries (i, j) of X[i + K j] * p."""
    want = {}
    for j in range(C):
        pairs = [(i, p) for (i, jj), p in sorted(entries.items()) if jj == j and i + K * j in have]
        if pairs or not sparse:
            want[j] = [t for i, p in pairs for t in scaled(terms[i + K * j], p)]
    return want


@pytest.mark.parametrize("programs", [False, True])
def test_column_diagonal_dense(programs):
    terms = x_terms(np.random.default_rng(3), programs)
    st = Stacks()
    x = place_x(st, terms, None)
    nq = place_p(st, ENTRIES)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count = fr._c_closure_359(x["codeptr"], K, 0, x["programs"], C, nq, 200, 0, x["ptrb"], 0, 0, 0,
                              st.wi32, st.xi32, st.xi64)
    fill = fr._c_closure_360(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], K, 0, 0, x["programs"], x["subj"],
                             0, C, 100, nq, 200, 0, x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                             st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], st.wf64, st.wi32, st.wi64,
                             st.xi32, st.xi64)
    assert count == (fill[2], fill[0], fill[1], fill[3]) and fill[2] == nq
    check(st, fill[1], diagonal_x_p(terms, ENTRIES, set(range(9)), False))
    # A start slot at the end: nothing.
    assert fr._c_closure_359(0, K, nq, 0, C, nq, 200, 0, x["ptrb"], 1, 2, 3, st.wi32, st.xi32, st.xi64) == (nq, 1, 2, 3)


@pytest.mark.parametrize("stored", [STORED, [1, 3, 4, 8], []])
def test_column_diagonal_sparse(stored):
    terms = x_terms(np.random.default_rng(4), True)
    st = Stacks()
    x = place_x(st, terms, stored)
    nq = place_p(st, ENTRIES)
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    n = len(stored)
    count = fr._c_closure_357(x["codeptr"], K, 0, 0, 1, n, C, nq, 200, 0, x["ptrb"], 0, 0, 0, x["sp"],
                              st.wi32, st.wi64, st.xi32, st.xi64)
    fill = fr._c_closure_358(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], K, 0, 0, 0, 1, n, x["subj"], 0, C,
                             100, nq, 200, 0, x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64,
                             st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], x["sp"], st.wf64, st.wi32, st.wi64,
                             st.xi32, st.xi64)
    assert count == (fill[2], fill[3], fill[0], fill[1], fill[4])
    check(st, fill[1], diagonal_x_p(terms, ENTRIES, set(stored), True))


def diagonal_p_x(terms, entries, have, sparse):
    """Element k = sum over entries (k, m) of X[m K + k] * p."""
    want = {}
    for k in sorted({i for i, _ in entries}):
        pairs = [(m, p) for (kk, m), p in sorted(entries.items()) if kk == k and m * K + k in have]
        if pairs or not sparse:
            want[k] = [t for m, p in pairs for t in scaled(terms[m * K + k], p)]
    return want


# P is C x K here: entry (k, m) pairs with X[m K + k].
ROW_ENTRIES = {(0, 0): 1, (0, 2): 2, (1, 1): 3, (1, 2): 4}


@pytest.mark.parametrize("programs", [False, True])
def test_row_diagonal_dense(programs):
    terms = x_terms(np.random.default_rng(5), programs)
    st = Stacks()
    x = place_x(st, terms, None)
    nq = place_p(st, ROW_ENTRIES, c=K)
    count = fr._c_closure_351(x["codeptr"], K, x["programs"], K, nq, 0, x["ptrb"], 0, 0, 0, st.wi32, st.xi64)
    fr._c_closure_352(x["cconst"], x["code"], x["codeptr"], x["cof"], K, x["programs"], x["subj"], 9, K, 100, nq, 0,
                      x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, 1,
                      R["subj"], R["ptrb"], R["shape"], R["sp"], st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
    assert st.ri32[R["shape"]] == 9 and st.ri32[R["ptrb"]] == 0 and st.ri32[R["codeptr"]] == 0
    assert count == (st.ri32[R["codeptr"] + count[2]], 2, st.ri32[R["ptrb"] + 2])
    check(st, 2, diagonal_p_x(terms, ROW_ENTRIES, set(range(9)), False))


@pytest.mark.parametrize("stored", [STORED, [2, 3, 5, 6, 8], [1]])
def test_row_diagonal_sparse(stored):
    terms = x_terms(np.random.default_rng(6), True)
    st = Stacks()
    x = place_x(st, terms, stored)
    nq = place_p(st, ROW_ENTRIES, c=K)
    # X's stored positions by column, from its sp.
    n = len(stored)
    fr._c_closure_345(K, 400, st.xi32)
    fr._c_closure_346(K, 400, n, x["sp"], st.wi64, st.xi32)
    fr._c_closure_347(K, 400, st.xi32)
    fr._c_closure_348(K, 450, 400, n, x["sp"], st.wi64, st.xi32)
    assert st.xi32[450:450 + n].tolist() == sorted(range(n), key=lambda s: (stored[s] % K, s))
    count = fr._c_closure_349(x["codeptr"], K, 450, 1, n, K, nq, 0, x["ptrb"], 0, 0, 0, x["sp"],
                              st.wi32, st.wi64, st.xi32, st.xi64)
    args = [x["cconst"], x["code"], x["codeptr"], x["cof"], K, 450, 1, n, x["subj"], 9, K, 100, nq, 0, x["ptrb"],
            R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, 0, R["subj"], 1, R["ptrb"],
            R["shape"], R["sp"], x["sp"], st.wf64, st.wi32, st.wi64, st.xi32, st.xi64]
    fr._c_closure_350(*args)                              # argument 23 <= 0: nothing at all
    assert st.ri32[R["ptrb"]] == -7 and st.ri32[R["shape"]] == -7
    args[22] = 1
    fr._c_closure_350(*args)
    want = diagonal_p_x(terms, ROW_ENTRIES, set(stored), True)
    assert count[1] == len(want)
    assert count[2] == st.ri32[R["ptrb"] + len(want)] and count[0] == st.ri32[R["codeptr"] + count[2]]
    check(st, len(want), want)


def test_zero_divisors_are_refused():
    st = Stacks()
    x = place_x(st, x_terms(np.random.default_rng(7), False), STORED)
    nq = place_p(st, ENTRIES)
    with pytest.raises(ValueError, match="Division by zero in argument 'K'"):
        fr._c_closure_375(0, 0, 0, x["nelem"], C, nq, 200, 0, x["ptrb"], 0, 0, 0, x["sp"], st.wi32, st.wi64,
                          st.xi32, st.xi64)
    with pytest.raises(ValueError, match="Division by zero in argument 'c'"):
        fr._c_closure_374(0, ROWS, K, 0, 0, nq, 200, 0, x["ptrb"], 0, 0, 0, st.wi32, st.xi32, st.xi64)
