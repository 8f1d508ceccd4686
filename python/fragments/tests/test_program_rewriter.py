"""The coefficient-program rewriter and the compaction of rewritten terms."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32
from stacked_layout import PARAMS, RESULT as R, Stacks, atom, evaluate, well_formed

ROOM = 64
# Scratch layout in xi32: child list, child starts, node stack, node kinds.
CHILDREN, STARTS, STACK, KINDS = 0, ROOM, 3 * ROOM, 4 * ROOM


def rewrite(programs, fixed, F=-1, w=0, target_ptr=None):
    """Runs the rewriter over the programs; returns the tuple, the written
    programs (as far as target_ptr tells) and the fixed coefficients."""
    atoms = [atom(a) for p in programs for a in p]
    code = i32(*[a[0] for a in atoms]) if atoms else None
    consts = f64(*[a[1] for a in atoms]) if atoms else None
    ptr = i32(*np.cumsum([0] + [len(p) for p in programs]))
    fixterm = f64(*fixed)
    xi32, xf64 = np.full(6 * ROOM, -1, np.int32), np.full(2 * ROOM, np.nan)
    room = len(atoms) + 2 * len(programs) + 2
    tcode, tconst = np.full(room, -1, np.int32), np.full(room, np.nan)
    tptr = np.full(len(programs) + 1, -1, np.int32) if target_ptr is None else target_ptr
    tptr[0] = w
    result = fr._c_closure_386(CHILDREN, STARTS, code, 0, consts, 0, w, F, fixterm, 0, len(programs), ptr, 0,
                               STACK, 0, tcode, 0, tconst, 0, tptr, 0, 0, KINDS, 0, xf64, xi32)
    written = []
    for k in range(len(programs)):
        if tptr[k + 1] < 0:
            break
        written.append([(int(tcode[a]), float(tconst[a])) for a in range(tptr[k], tptr[k + 1])])
    return result, written, fixterm.tolist(), tptr


V = "any"   # an operand slot whose value is not significant


def same(program, expected):
    return len(program) == len(expected) and all(
        a[0] == b[0] and (b[1] == V or a[1] == b[1]) for a, b in zip(program, expected))


@pytest.mark.parametrize("program,fixed,expected,new_fixed", [
    ([(2, 2.0), (2, 3.0), (3,)], 1.0, [(10, 0.0)], 6.0),
    ([(1, 0.0)], 4.0, [(1, 0.0), (2, 4.0), (3, V)], 0.0),
    ([(1, 0.0)], 0.0, [(1, 0.0)], 0.0),
    ([(1, 3.0), (2, 1.0), (5,)], 0.0, [(1, 3.0)], 0.0),
    ([(1, 3.0), (2, 0.0), (5,)], 2.0, [(10, 0.0)], 2.0),
    ([(1, 0.0), (1, 1.0), (2, 2.0), (2, 3.0), (8, 4.0)], 0.0, [(2, 5.0), (1, 1.0), (1, 0.0), (8, 3.0)], 0.0),
    ([(1, 0.0), (1, 1.0), (8, 2.0)], 0.0, [(1, 1.0), (1, 0.0), (8, 2.0)], 0.0),
    ([(2, 1.0), (1, 0.0), (8, 2.0)], 0.0, [(2, 1.0), (1, 0.0), (8, 2.0)], 0.0),     # constants first
    ([(2, 2.0), (4,), (6,)], 1.0, [(10, 0.0)], 0.5),
    ([(1, 2.0), (4,)], 0.0, [(1, 2.0), (4, V)], 0.0),
    ([(1, 0.0), (0,)], 0.0, [(1, 0.0)], 0.0),
    ([(1, 0.0), (2, 0.0), (3,)], 0.0, [(1, 0.0)], 0.0),              # x + 0
    ([(2, 1.0), (1, 0.0), (5,)], 0.0, [(1, 0.0)], 0.0),              # 1 * x
    ([(1, 0.0), (8, 1.0)], 0.0, [(1, 0.0)], 0.0),                    # a sum of one entry
    ([(8, 0.0)], 1.5, [(10, 0.0)], 1.5),
    ([(1, 0.0)], math.nan, [(1, 0.0)], math.nan),                    # NaN is not absorbed
    ([(10, 0.0)], 2.5, [(10, 0.0)], 2.5),                            # its own output again
    ([(1, 0.0), (2, 4.0), (3, 0.0)], 0.0, [(1, 0.0), (2, 4.0), (3, V)], 0.0),
])
def test_worked_programs(program, fixed, expected, new_fixed):
    (w, F, h, N), written, fixterm, _ = rewrite([program], [fixed])
    assert F == -1 and w == len(expected)
    assert same(written[0], expected)
    assert fixterm[0] == new_fixed or (math.isnan(new_fixed) and math.isnan(fixterm[0]))
    assert h == (1 if expected == [(10, 0.0)] else 0)


def test_node_numbers():
    assert rewrite([[(1, 3.0), (2, 1.0), (5,)]], [0.0])[0] == (1, -1, 0, 3)
    # Sum of 2 constants and 2 others: the merged constant and the sum node.
    assert rewrite([[(1, 0.0), (1, 1.0), (2, 2.0), (2, 3.0), (8, 4.0)]], [0.0])[0] == (4, -1, 0, 6)


def test_failures():
    ok = [(1, 0.0)]
    bad = [(1, 0.0), (1, 1.0), (7,), (3,)]
    # Atom 4 of the third program (atoms 0 and 1 belong to the first two).
    tptr = np.full(5, -1, np.int32)
    (w, F, h, N), written, _, tptr = rewrite([ok, ok, bad, ok], [0.0] * 4, target_ptr=tptr)
    assert F == 4 and w == 2 and len(written) == 2 and tptr[3:].tolist() == [-1, -1]
    assert rewrite([[]], [0.0])[0][1] == 0                            # an empty program
    assert rewrite([[(1, 0.0), (1, 1.0)]], [0.0])[0][1:] == (2, 2, 2)   # height 2 at the end
    assert rewrite([[(3,)]], [0.0])[0][1] == 0
    assert rewrite([[(1, 0.0), (8, 2.0)]], [0.0])[0][1] == 1          # more entries than the stack holds
    assert rewrite([[(1, 0.0), (8, -1.0)]], [0.0])[0][1] == 1
    assert rewrite([[(1, 0.0), (9,)]], [0.0])[0][1] == 1
    assert rewrite([[(1, 0.0)]], [0.0], F=0, w=5)[0] == (5, 0, 0, 0)  # nothing processed


def random_program(rng, size):
    """A random well-formed program of about `size` atoms."""
    atoms, height = [], 0
    while len(atoms) < size or height != 1:
        choices = ["leaf"] + (["unary"] if height >= 1 else []) + (["binary", "sum"] if height >= 2 else [])
        if len(atoms) >= size and height > 1:
            choices = ["binary", "sum"]
        pick = rng.choice(choices)
        if pick == "leaf":
            atoms.append((1, float(rng.integers(0, len(PARAMS)))) if rng.random() < 0.5 else
                         (2, float(rng.choice([0.0, 1.0, 2.0, -3.0, 0.5]))))
            height += 1
        elif pick == "unary":
            atoms.append((int(rng.choice([4, 6, 0])),))
        elif pick == "binary":
            atoms.append((int(rng.choice([3, 5])),))
            height -= 1
        else:
            n = int(rng.integers(2, height + 1))
            atoms.append((8, float(n)))
            height -= n - 1
    return atoms


def test_rewriting_keeps_every_coefficient():
    rng = np.random.default_rng(11)
    programs = [random_program(rng, int(rng.integers(1, 14))) for _ in range(60)]
    fixed = [float(rng.choice([0.0, 1.5, -2.0])) for _ in programs]
    (w, F, h, N), written, fixterm, _ = rewrite(programs, fixed)
    assert F == -1 and len(written) == len(programs)
    for p, f, q, g in zip(programs, fixed, written, fixterm):
        assert well_formed(q) or q == [(10, 0.0)]
        assert len(q) <= len(p) + 2
        before = f + evaluate(p, PARAMS)
        after = g + (0.0 if q == [(10, 0.0)] else evaluate(q, PARAMS))
        assert after == pytest.approx(before, rel=1e-12, abs=1e-12) or (math.isinf(before) and before == after)
        # The output is accepted again, with the same coefficient.
        (_, F2, _, _), again, g2, _ = rewrite([q], [g])
        assert F2 == -1
        twice = g2[0] + (0.0 if again[0] == [(10, 0.0)] else evaluate(again[0], PARAMS))
        assert twice == pytest.approx(after, rel=1e-12, abs=1e-12) or twice == after


# Compaction: (fixed coefficient, program) per term, by element.
TERMS = [
    [(0.0, [(10, 0.0)]), (2.5, [(10, 0.0)])],
    [(0.0, [(10, 0.0)]), (-0.0, [])],                       # every term dropped
    [(0.0, [(1, 3.0)]), (0.0, [(1, 3.0), (2, 4.0), (3, 0.0)])],
    [(math.nan, [(10, 0.0)]), (math.nan, [(1, 1.0), (2, 1.0), (5, 0.0)]), (1.0, [])],
]


def compaction(st, start=(0, 0, 0), sp_from_operand=False, write_sp=True):
    flat = [t for e in TERMS for t in e]
    ptrb = st.put("wi32", np.cumsum([0] + [len(e) for e in TERMS]))
    subj = st.put("wi64", [10 + k for k in range(len(flat))])
    sp = st.put("wi64", [3, 5, 8, 9])
    fixed = st.put("wf64", [t[0] for t in flat])
    starts = np.cumsum([0] + [len(t[1]) for t in flat])
    st.xi32[0:len(starts)] = starts
    st.xi32[100:100 + starts[-1]] = [a[0] for t in flat for a in t[1]]
    st.xf64[0:starts[-1]] = [a[1] for t in flat for a in t[1]]
    count = fr._c_closure_392(fixed, len(TERMS), ptrb, *start, st.wf64, st.wi32, 100, 0, st.xi32)
    fill = fr._c_closure_396(start[0], fixed, start[1], sp_from_operand, len(TERMS), subj, start[2], ptrb,
                             R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, write_sp, st.ri32, st.ri64,
                             R["subj"], R["ptrb"], R["sp"], sp, st.wf64, st.wi32, st.wi64, 0, 100, 0, st.xf64, st.xi32)
    return count, fill


def test_compaction():
    st = Stacks()
    st.ri32[R["ptrb"]] = st.ri32[R["codeptr"]] = 0
    count, fill = compaction(st)
    assert count == fill == (1 + 1 + 3 + 1 + 3 + 0, 3, 6)
    got, sp = st.result(3, sparse=True)
    assert sp == [0, 2, 3]
    assert got[0] == [(11, 2.5, [(10, 0.0)])]
    assert got[1] == [(14, 0.0, [(1, 3.0)]), (15, 0.0, [(1, 3.0), (2, 4.0), (3, 0.0)])]
    nan_terms = got[2]
    assert [t[0] for t in nan_terms] == [16, 17, 18] and all(math.isnan(t[1]) for t in nan_terms[:2])
    assert nan_terms[1][2] == [(1, 1.0), (2, 1.0), (5, 0.0)] and nan_terms[2] == (18, 1.0, [])


def test_compaction_counters_and_sp_choices():
    st = Stacks()
    count, fill = compaction(st, start=(4, 5, 6), sp_from_operand=True)
    assert count == fill == (4 + 9, 5 + 3, 6 + 6)
    assert st.ri64[R["sp"] + 5:R["sp"] + 8].tolist() == [3, 8, 9]
    st = Stacks()
    compaction(st, write_sp=False)
    assert st.ri64[R["sp"]] == -7
