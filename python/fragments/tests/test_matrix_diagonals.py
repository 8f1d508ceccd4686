"""Diagonals of sparse matrix times expression (row- and column-grouped)
and the inner product of a sparse vector with an expression."""
import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, i64, shape_message
from stacked_layout import PARAMS, RESULT as R, Stacks, value, well_formed

# A 3 x 3 operand read with K = 3 columns: element i + 3 j is X(j, i).
# Terms carry programs; element 4 has none, element 5 has a term with an
# empty program.
X_TERMS = {
    0: [(10, 1.0, [(1, 0.0)])],
    1: [(11, 2.0, [(2, 1.0)]), (12, -1.0, [(1, 1.0), (2, 2.0), (5,)])],
    2: [(13, 0.5, [(1, 2.0)])],
    3: [(14, 4.0, [(2, 0.0)])],
    4: [],
    5: [(15, 3.0, [])],
    6: [(16, 1.5, [(1, 3.0)])],
    7: [(17, -2.0, [(2, 3.0)])],
    8: [(18, 1.0, [(1, 4.0)])],
}
# M in row order: (row, column, value).
M = [(0, 0, 2.0), (0, 2, -1.0), (1, 1, 3.0), (1, 2, 0.5), (2, 0, 4.0), (2, 1, -3.0)]


def matrix(entries):
    return (i32(*[e[0] for e in entries]), i32(*[e[1] for e in entries]), f64(*[e[2] for e in entries]))


def place(st, sparse_indices=None, programs=True):
    """X dense, or sparse holding the listed linear indices."""
    idx = range(9) if sparse_indices is None else sparse_indices
    terms = [[t if programs else t[:2] for t in X_TERMS[k]] for k in idx]
    return st.operand(terms, sp=None if sparse_indices is None else list(sparse_indices), programs=programs)


def expected(entries, K, stored, by_row, sparse):
    """{result element: [(variable, scaled value)]} from the definition."""
    out = {}
    for i, j, w in entries:
        e = i + K * j
        if e not in stored:
            continue
        key = i if by_row else j
        out.setdefault(key, []).extend((t[0], w * value(t, PARAMS)) for t in X_TERMS[e])
    return out


def check(st, nelem, want, programs=True):
    got, sp = st.result(nelem, programs=programs, sparse=True)
    assert sp == sorted(want)
    for key, element in zip(sp, got):
        assert [t[0] for t in element] == [v for v, _ in want[key]]
        assert [value(t, PARAMS) for t in element] == pytest.approx([x for _, x in want[key]])
        if programs:
            assert all(well_formed(t[2]) for t in element)


def row_dense(st, x, entries, programs=1, K=3):
    msubi, msubj, mval = matrix(entries)
    fr._c_closure_462(x["cconst"], x["code"], x["codeptr"], x["cof"], K, 7, msubi, msubj, mval, programs,
                      x["subj"], x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                      st.rf64, st.ri32, st.ri64, programs, R["subj"], R["ptrb"], R["shape"], R["sp"],
                      st.wf64, st.wi32, st.wi64)


class TestRowGrouped:
    def test_dense_operand(self):
        st = Stacks()
        x = place(st)
        msubi, msubj, _ = matrix(M)
        count = fr._c_closure_461(x["codeptr"], 3, 0, msubi, msubj, 1, x["ptrb"], 0, 0, 0, st.wi32)
        row_dense(st, x, M)
        assert st.ri32[R["ptrb"]] == 0 and st.ri32[R["codeptr"]] == 0 and st.ri32[R["shape"]] == 7
        want = expected(M, 3, range(9), True, False)
        check(st, 3, want)
        terms = st.ri32[R["ptrb"] + 3]
        assert count == (len(M), st.ri32[R["codeptr"] + terms], 3, terms)

    def test_dense_count_from_a_start_entry_and_running_counters(self):
        st = Stacks()
        x = place(st, programs=False)
        msubi, msubj, _ = matrix(M)
        # Entries 4 and 5 (row 2) pair with elements 2 and 5: two terms.
        assert fr._c_closure_461(0, 3, 4, msubi, msubj, 0, x["ptrb"], 9, 10, 20, st.wi32) == (6, 9, 11, 22)
        assert fr._c_closure_461(0, 3, 6, msubi, msubj, 0, x["ptrb"], 9, 10, 20, st.wi32) == (6, 9, 10, 20)
        assert fr._c_closure_461(0, 3, 0, None, None, 0, x["ptrb"], 9, 10, 20, st.wi32) == (0, 9, 10, 20)

    def test_row_pairing_with_no_terms_and_without_programs(self):
        st = Stacks()
        x = place(st, programs=False)
        # Row 1 pairs with elements 4 (no terms) and 7; row 2 only with 5.
        entries = [(1, 1, 2.0), (1, 2, 10.0), (2, 1, 1.0)]
        row_dense(st, x, entries, programs=0)
        got, sp = st.result(2, programs=False, sparse=True)
        assert sp == [1, 2]
        assert got == [[(17, -20.0, None)], [(15, 3.0, None)]]
        assert st.ri32[R["codeptr"]] == -7                        # no programs: codeptr untouched

    def test_empty_matrix_writes_only_the_start(self):
        st = Stacks()
        x = place(st)
        row_dense(st, x, [], programs=0)
        assert st.ri32[R["ptrb"]] == 0 and st.ri32[R["shape"]] == 7
        assert st.ri32[R["ptrb"] + 1] == -7 and st.ri32[R["codeptr"]] == -7

    # Stored linear indices: operand column = index mod 3, row = index div 3.
    SPARSE = [1, 2, 3, 5, 6, 7]

    def sparse_passes(self, st, x, entries, start=(0, 0), counters=(0, 0, 0)):
        msubi, msubj, mval = matrix(entries)
        count = fr._c_closure_463(x["codeptr"], 3, msubi, msubj, 1, len(self.SPARSE), x["ptrb"], *counters,
                                  x["sp"], st.wi32, st.wi64, 100, 120, st.xi32)
        fill = fr._c_closure_464(x["cconst"], x["code"], counters[0], x["codeptr"], x["cof"], 3, counters[1],
                                 start[1], start[0], msubi, msubj, mval, 1, len(self.SPARSE), x["subj"],
                                 counters[2], x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                                 st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], x["sp"],
                                 st.wf64, st.wi32, st.wi64, 120, st.xi32)
        return count, fill

    def test_sparse_operand_permutation_and_walk(self):
        st = Stacks()
        x = place(st, self.SPARSE)
        st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
        count, fill = self.sparse_passes(st, x, M)
        # Columns: index 3, 6 -> 0; 1, 7 -> 1; 2, 5 -> 2 (stored positions).
        assert st.xi32[100:104].tolist() == [0, 2, 4, 6]
        assert st.xi32[120:126].tolist() == [2, 4, 0, 5, 1, 3]
        want = expected(M, 3, set(self.SPARSE), True, True)
        check(st, len(want), want)
        assert count == (fill[0], fill[1], fill[4])
        assert fill[2:4] == (6, len(M))                           # both walks ran to the end

    def test_sparse_match_without_terms_still_gives_its_element(self):
        st = Stacks()
        x = place(st, self.SPARSE)
        st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
        # Row 1 meets column 1 (indices 1 and 7); entry (1, 1) matches index 4,
        # which is not stored, and entry (1, 2) matches index 7.
        # Row 2 meets column 2; entry (2, 1) matches index 5, whose term has an
        # empty program; row 0 meets column 0 and entry (0, 1) matches index 3.
        entries = [(0, 1, 1.0), (1, 1, 2.0), (1, 2, 2.0), (2, 1, -1.0)]
        count, fill = self.sparse_passes(st, x, entries)
        assert count == (fill[0], fill[1], fill[4]) and fill[1] == 3
        check(st, 3, expected(entries, 3, set(self.SPARSE), True, True))

    def test_sparse_walk_from_a_later_entry_and_slot(self):
        st = Stacks()
        x = place(st, self.SPARSE)
        count, fill = self.sparse_passes(st, x, M, start=(len(M), 0), counters=(5, 6, 7))
        assert fill == (5, 6, 0, len(M), 7)                       # no walk: positions unchanged
        assert st.ri64[R["sp"]] == -7

    def test_zero_pairing_factor_is_refused(self):
        st = Stacks()
        x = place(st, self.SPARSE)
        msubi, msubj, _ = matrix(M)
        with pytest.raises(ValueError, match="Division by zero in argument 'K'"):
            fr._c_closure_463(0, 0, msubi, msubj, 0, 6, x["ptrb"], 0, 0, 0, x["sp"], st.wi32, st.wi64,
                              100, 120, st.xi32)


class TestColumnGrouped:
    def test_counting_sort_of_entries(self):
        xi32 = np.full(12, -1, np.int32)
        fr._c_closure_457(3, 4, i32(2, 0, 2, 1), xi32, 0, 6)
        assert xi32[:4].tolist() == [0, 1, 2, 4] and xi32[6:10].tolist() == [1, 3, 0, 2]
        xi32[:] = -1
        fr._c_closure_457(3, 0, None, xi32, 0, 6)
        assert xi32[:4].tolist() == [0, 0, 0, 0] and xi32[6] == -1

    @pytest.mark.parametrize("sparse_indices", [None, [1, 2, 3, 5, 6, 7], [4, 6, 8]])
    def test_count_and_fill(self, sparse_indices):
        st = Stacks()
        x = place(st, sparse_indices)
        msubi, msubj, mval = matrix(M)
        fr._c_closure_457(3, len(M), msubj, st.xi32, 100, 120)
        sparse = sparse_indices is not None
        nstored = len(sparse_indices) if sparse else 0
        st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
        count = fr._c_closure_458(x["codeptr"], 3, sparse, 3, len(M), msubi, msubj, 1, nstored, x["ptrb"],
                                  0, 0, 0, x["sp"], st.wi32, st.wi64, st.xi32, 120)
        fill = fr._c_closure_459(x["cconst"], x["code"], 0, x["codeptr"], x["cof"], 3, 0, sparse, 3, len(M),
                                 msubi, msubj, mval, 1, nstored, x["subj"], 0, x["ptrb"], R["cconst"], R["code"],
                                 R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"],
                                 R["sp"], x["sp"], st.wf64, st.wi32, st.wi64, st.xi32, 120)
        assert count == fill
        want = expected(M, 3, set(sparse_indices or range(9)), False, sparse)
        check(st, fill[1], want)

    def test_dense_column_without_terms_is_emitted(self):
        st = Stacks()
        x = place(st, programs=False)
        entries = [(1, 1, 2.0)]                                    # element 4: no terms
        msubi, msubj, mval = matrix(entries)
        fr._c_closure_457(2, 1, msubj, st.xi32, 100, 120)
        fill = fr._c_closure_459(0, 0, 0, 0, x["cof"], 3, 0, False, 2, 1, msubi, msubj, mval, 0, 0, x["subj"],
                                 0, x["ptrb"], 0, 0, 0, R["cof"], st.rf64, st.ri32, st.ri64, R["subj"],
                                 R["ptrb"], R["sp"], 0, st.wf64, st.wi32, st.wi64, st.xi32, 120)
        assert fill == (0, 1, 0) and st.ri64[R["sp"]] == 1 and st.ri32[R["ptrb"] + 1] == 0


class TestInnerProduct:
    def fill(self, st, x, vsub, vcof, sparse, nstored=0, counters=(0, 0), programs=1):
        return fr._c_closure_454(x["cconst"], x["code"], counters[0], x["codeptr"], x["cof"], sparse, counters[1],
                                 nstored, x["subj"], x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                                 st.rf64, st.ri32, st.ri64, programs, R["subj"], x["sp"], vcof, vsub,
                                 st.wf64, st.wi32, st.wi64)

    def test_dense_repeats_select_again(self):
        st = Stacks()
        x = place(st)
        st.ri32[R["codeptr"]] = 0
        assert fr._c_closure_453(False, 0, x["ptrb"], 4, 0, i64(1, 1), st.wi32, st.wi64) == 8
        atoms, terms = self.fill(st, x, i64(1, 1), f64(1.5, 2.0), False)
        assert terms == 4 and atoms == st.ri32[R["codeptr"] + 4] == 2 * ((1 + 2) + (3 + 2))
        st.ri32[R["ptrb"]:R["ptrb"] + 2] = [0, 4]
        (element,) = st.result(1)
        assert [value(t, PARAMS) for t in element] == pytest.approx(
            [w * value(t, PARAMS) for w in (1.5, 2.0) for t in X_TERMS[1]])

    def test_sparse_merges_the_index_lists(self):
        st = Stacks()
        x = place(st, [2, 5, 7], programs=True)
        vsub, vcof = i64(5, 6, 7), f64(10.0, 20.0, 30.0)
        assert fr._c_closure_453(True, 3, x["ptrb"], 0, x["sp"], vsub, st.wi32, st.wi64) == 2
        st.ri32[R["codeptr"]] = 0
        atoms, terms = self.fill(st, x, vsub, vcof, True, nstored=3)
        st.ri32[R["ptrb"]:R["ptrb"] + 2] = [0, terms]
        (element,) = st.result(1)
        # Index 5: an empty program written as (2, 0.0) (2, 10.0) (5).
        assert element[0][2] == [(2, 0.0), (2, 10.0), (5, element[0][2][2][1])]
        assert [value(t, PARAMS) for t in element] == pytest.approx([30.0, 30.0 * value(X_TERMS[7][0], PARAMS)])
        assert atoms == 3 + 3

    def test_empty_selection_returns_the_counters(self):
        st = Stacks()
        x = place(st)
        assert fr._c_closure_453(False, 0, x["ptrb"], 4, 0, None, st.wi32, st.wi64) == 4
        assert self.fill(st, x, None, None, True, nstored=3, counters=(5, 6)) == (5, 6)
        assert st.ri64[R["subj"]] == -7


def test_refusals():
    st = Stacks()
    x = place(st)
    with pytest.raises(ValueError, match=shape_message("msubi")):
        fr._c_closure_461(0, 3, 0, i64(0), i32(0), 0, x["ptrb"], 0, 0, 0, st.wi32)
    ro = st.ri32.copy()
    ro.flags.writeable = False
    with pytest.raises(ValueError, match=shape_message("ri32")):
        fr._c_closure_462(0, 0, 0, 0, 3, 1, *matrix(M), 0, 0, 0, 0, 0, 0, 0, st.rf64, ro, st.ri64, 0,
                          0, 0, 0, 0, st.wf64, st.wi32, st.wi64)
    with pytest.raises(ValueError, match="Index out of range in argument 'ri64'"):
        fr._c_closure_462(x["cconst"], x["code"], x["codeptr"], x["cof"], 3, 1, *matrix(M), 0, x["subj"],
                          x["ptrb"], 0, 0, 0, 0, st.rf64, st.ri32, st.ri64[:2], 0, 0, 0, 0, 0,
                          st.wf64, st.wi32, st.wi64)
