"""Concatenation of stacked expressions: sizes, first-axis and dense
concatenation, the item/radix-sort/gather route for sparse operands, and
the shape kernels."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import RESULT as R, Stacks, labelled as place, labels


def tables(ops):
    """The per-operand tables of placed operands."""
    col = lambda key: i32(*[x[key] for x in ops])
    return dict(cconst=col("cconst"), code=col("code"), codeptr=col("codeptr"), cof_base=col("cof"),
                ncodeatom=col("natoms"), nelem=col("nelem"), nnz=col("nterms"), nidxs_base=col("subj"),
                ptr_base=col("ptrb"), sp_base=col("sp"), shape_base=col("shape"),
                hassp=i32(*[1 if x["sparse"] else 0 for x in ops]))


def test_sizes():
    cases = [
        ((0, None, None, None, True, 1, 2, 3), (True, 1, 2, 3)),
        ((2, i32(0, 0), i32(2, 3), i32(4, 5), False, 1, 2, 3), (False, 1, 7, 12)),
        ((2, i32(0, 6), i32(2, 3), i32(4, 5), False, 1, 2, 3), (True, 1 + 4 + 6, 7, 12)),
        ((1, i32(0), i32(2), i32(4), True, 0, 0, 0), (True, 4, 2, 4)),
    ]
    for args, expected in cases:
        assert fr._c_closure_436(*args) == expected


def first_axis(st, ops, nd, flag):
    t = tables(ops)
    fr._c_closure_445(t["cconst"], t["code"], t["codeptr"], t["cof_base"], t["hassp"], len(ops), t["ncodeatom"], nd,
                      t["nelem"], t["nidxs_base"], t["ptr_base"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                      st.rf64, st.ri32, st.ri64, flag, R["subj"], R["ptrb"], R["sp"], t["shape_base"], t["sp_base"],
                      st.wf64, st.wi32, st.wi64)


class TestFirstAxis:
    def test_dense_then_sparse_with_programs_supplied(self):
        st = Stacks()
        a = place(st, [2], None, programs=True)
        empty = place(st, [3], [])
        b = place(st, [4], [1, 3])
        first_axis(st, [a, empty, b], 1, 1)
        got, sp = st.result(4, sparse=True)
        assert sp == [0, 1, 5 + 1, 5 + 3]                # the empty operand shifts by 3
        assert got[0] == [(100 * a["tag"], 0.5, [(1, 0.0)])]
        assert got[3] == [(100 * b["tag"] + 3, 3.5, [(2, 0.0)])]    # zero program
        assert st.ri32[R["codeptr"]] == 0

    def test_scalars_and_no_programs(self):
        st = Stacks()
        ops = [place(st, [], None), place(st, [], [0]), place(st, [], [])]
        first_axis(st, ops, 0, 0)
        got, sp = st.result(2, programs=False, sparse=True)
        assert sp == [0, 1] and st.ri32[R["codeptr"]] == -7


def test_dense_along_an_axis():
    st = Stacks()
    shapes = [(2, 1, 2), (2, 3, 2), (2, 0, 2)]
    ops = [place(st, s, None, programs=k == 1) for k, s in enumerate(shapes)]
    t = tables(ops)
    fr._c_closure_442(t["cconst"], t["code"], t["codeptr"], t["cof_base"], 2, i32(1, 3, 0), 2, 3, t["ncodeatom"],
                      t["nidxs_base"], True, t["ptr_base"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                      st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], st.wf64, st.wi32, st.wi64)
    want = np.concatenate([labels(x, s, None) for x, s in zip(ops, shapes)], axis=1).ravel()
    got = st.result(len(want))
    assert [e[0][0] for e in got] == want.tolist()
    assert all(len(e) == 1 and len(e[0][2]) == 1 for e in got)


def sparse_along_axis(st, ops, shapes, stored, axis):
    """Runs the item, sort and gather kernels; returns the result's
    (elements, sp)."""
    nd = len(shapes[0])
    t = tables(ops)
    d1s = i32(*[s[axis] for s in shapes])
    offset = i32(*np.cumsum([0] + [s[axis] for s in shapes[:-1]]))
    Q = int(np.prod(shapes[0][axis + 1:]))
    rshape = list(shapes[0])
    rshape[axis] = sum(s[axis] for s in shapes)
    st.ri32[R["shape"]:R["shape"] + nd] = rshape
    n = sum(x["nelem"] for x in ops)
    fr._c_closure_447(d1s, Q, t["hassp"], len(ops), t["nelem"], offset, rshape[axis], t["sp_base"],
                      300, 340, 300, st.wi64, st.xi32, st.xi64)
    first, other = fr._c_closure_448(380, st.ri32, nd, n, R["shape"], 420, 300, st.xi32, st.xi64, 460)
    assert (first, other) == ((380, 420) if nd % 2 == 0 else (420, 380))
    fr._c_closure_449(t["cconst"], t["code"], t["codeptr"], t["cof_base"], first, t["ncodeatom"], t["nidxs_base"],
                      True, t["ptr_base"], R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64,
                      1, n, R["subj"], R["ptrb"], R["sp"], 300, 340, 300, st.wf64, st.wi32, st.wi64, st.xi32, st.xi64)
    return st.result(n, sparse=True), rshape


class TestSparseAlongAxis:
    def test_two_dimensional_example(self):
        st = Stacks()
        a, b = place(st, (2, 1), None), place(st, (2, 2), [1, 2])
        t = tables([a, b])
        fr._c_closure_447(i32(1, 2), 1, t["hassp"], 2, t["nelem"], i32(0, 1), 3, t["sp_base"], 300, 340, 300,
                          st.wi64, st.xi32, st.xi64)
        assert st.xi64[300:304].tolist() == [0, 3, 2, 4]
        assert st.xi32[300:304].tolist() == [0, 0, 1, 1] and st.xi32[340:344].tolist() == [0, 1, 0, 1]
        st2 = Stacks()
        a, b = place(st2, (2, 1), None), place(st2, (2, 2), [1, 2])
        (got, sp), _ = sparse_along_axis(st2, [a, b], [(2, 1), (2, 2)], [None, [1, 2]], 1)
        assert sp == [0, 2, 3, 4]
        assert [e[0][0] for e in got] == [100 * a["tag"], 100 * b["tag"] + 1, 100 * a["tag"] + 1, 100 * b["tag"] + 2]
        assert got[0][0][2] == [(2, 0.0)]

    def test_radix_sort_is_stable_and_returns_the_buffer(self):
        xi32, xi64 = np.full(40, -1, np.int32), i64(5, 0, 3, 1, 3)
        assert fr._c_closure_448(0, i32(2, 3), 2, 4, 0, 10, 0, xi32, xi64, 20) == (0, 10)
        assert xi32[0:4].tolist() == [1, 3, 2, 0]
        assert fr._c_closure_448(0, i32(6), 1, 5, 0, 10, 0, xi32, xi64, 20) == (10, 0)
        assert xi32[10:15].tolist() == [1, 3, 2, 4, 0]          # equal keys keep item order
        xi32[:] = -1
        assert fr._c_closure_448(0, i32(2, 3), 2, 0, 0, 10, 0, xi32, xi64, 20) == (0, 10)
        assert xi32[20:24].tolist() == [0, 0, 0, 0] and xi32[0] == -1
        with pytest.raises(ValueError, match="Division by zero in argument 'ri32'"):
            fr._c_closure_448(0, i32(2, 0), 2, 1, 0, 10, 0, xi32, xi64, 20)

    @pytest.mark.parametrize("axis", [0, 1, 2])
    def test_against_array_concatenation(self, axis):
        rng = np.random.default_rng(axis)
        shapes = [(2, 3, 2), (2, 3, 2), (2, 3, 2)]
        shapes = [tuple(n if d != axis else k for d, n in enumerate(s)) for k, s in zip((1, 3, 2), shapes)]
        stored = [None, sorted(rng.choice(np.prod(shapes[1]), 7, replace=False).tolist()),
                  sorted(rng.choice(np.prod(shapes[2]), 4, replace=False).tolist())]
        st = Stacks()
        ops = [place(st, s, u, programs=k == 2) for k, (s, u) in enumerate(zip(shapes, stored))]
        (got, sp), rshape = sparse_along_axis(st, ops, shapes, stored, axis)
        want = np.concatenate([labels(x, s, u) for x, s, u in zip(ops, shapes, stored)], axis=axis).ravel()
        assert sp == np.flatnonzero(want >= 0).tolist()
        assert [e[0][0] for e in got] == want[want >= 0].tolist()


@pytest.mark.parametrize("kernel,args,expected", [
    (434, (True, 1, i32(0, 0, 0), False, 3, 2, i32(2, 2, 2), 0, i32(0, 2, 4), i32(2, 3, 2, 5, 2, 3)), (True, False)),
    (434, (True, 0, i32(0, 0, 0), False, 3, 2, i32(2, 2, 2), 0, i32(0, 2, 4), i32(2, 3, 2, 5, 2, 3)), (True, True)),
    (434, (True, 0, i32(9, 0, 1), False, 3, 2, i32(2, 3, 2), 0, i32(0, 2, 4), i32(2, 3, 2, 5, 2, 3)), (False, True)),
    (434, (True, 2, i32(0, 1), False, 2, 2, i32(2, 2), 0, i32(0, 2), i32(2, 3, 2, 4)), (False, True)),   # new axis
    (434, (True, 2, i32(0, 0), True, 2, 2, i32(2, 2), 0, i32(0, 2), None), (True, True)),
    (434, (False, 0, None, False, 1, 2, None, 0, None, None), (False, False)),
    (435, (2, 4, 2, 7, None, None), 4),
    (435, (1, 2, 2, 7, i32(0, 2), i32(2, 3, 2, 5)), 15),
    (439, (1, i32(2, 3, 4), 2), 6),
    (446, (3, i32(1, 5, 2), 3, 0), 5),
    (446, (3, None, 0, 0), 3),
    (444, (1, 4, 3, 0, i32(2, 3, 4, 5)), 60),
    (444, (1, 2, 3, 0, i32(2, 3, 4, 5)), 3),
    (443, (2, 3, 1, i32(9, 2, 5)), 30),
    (443, (2, 1, 0, i32(65536, 65536)), 0),                       # 32-bit, wrapping
])
def test_shape_kernels(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) == expected


def test_offsets_and_shape_copy():
    offset = i32(0, -1, -1)
    fr._c_closure_438(i32(2, 3, 4), 3, offset)
    assert offset.tolist() == [0, 2, 5]
    fr._c_closure_438(None, 1, offset)
    shape = i32(0, 0, 9)
    fr._c_closure_433(2, shape, i32(4, 5, 6))
    assert shape.tolist() == [4, 5, 9]
