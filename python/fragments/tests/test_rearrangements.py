"""Repetition along an axis, two-dimensional transposes and axis
permutations, checked against the same rearrangement of NumPy arrays of
element labels."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64
from stacked_layout import RESULT as R, Stacks, labelled, labels

SHAPE = (2, 3, 2)
STORED = [1, 2, 5, 6, 9, 11]


def elements_as_array(st, n, shape, sparse, programs):
    """The result's element labels laid out in `shape` (-1 where none)."""
    got = st.result(n, programs=programs, sparse=sparse)
    out = np.full(int(np.prod(shape)), -1)
    if sparse:
        got, sp = got
        assert sp == sorted(sp)
    else:
        sp = range(n)
    for u, element in zip(sp, got):
        (term,) = element
        out[u] = term[0]
        if programs:
            assert len(term[2]) == 1 and term[2][0][0] == 1       # program travels along
    return out.reshape(shape)


def repeat(st, x, shape, axis, R_, sparse, programs, first_codeptr=1):
    P = int(np.prod(shape[:axis]))
    Q = int(np.prod(shape[axis + 1:]))
    g = shape[axis]
    fr._c_closure_432(x["cconst"], x["code"], x["codeptr"], x["cof"], P, g, Q, axis, sparse, R_, x["natoms"],
                      len(shape), x["nelem"], x["subj"], x["ptrb"], R["cconst"], R["code"], R["codeptr"], R["cof"],
                      g * R_, st.rf64, st.ri32, st.ri64, first_codeptr, R["subj"], R["ptrb"], R["shape"], R["sp"],
                      x["shape"], x["sp"], st.wf64, st.wi32, st.wi64)


@pytest.mark.parametrize("axis", [0, 1, 2])
@pytest.mark.parametrize("sparse", [False, True])
def test_repetition_along_an_axis(axis, sparse):
    st = Stacks()
    stored = STORED if sparse else None
    x = labelled(st, SHAPE, stored, programs=sparse)
    repeat(st, x, SHAPE, axis, 3, sparse, sparse)
    want = np.concatenate([labels(x, SHAPE, stored)] * 3, axis=axis)
    rshape = want.shape
    assert st.ri32[R["shape"]:R["shape"] + 3].tolist() == list(rshape)
    n = int((want >= 0).sum())
    assert (elements_as_array(st, n, rshape, sparse, sparse) == want).all()
    assert st.ri32[R["codeptr"]] == 0


def test_repetition_small_cases():
    st = Stacks()
    x = labelled(st, (2, 2), [1, 2])
    repeat(st, x, (2, 2), 1, 2, True, False, first_codeptr=0)
    assert st.ri64[R["sp"]:R["sp"] + 4].tolist() == [1, 3, 4, 6]
    assert st.ri32[R["codeptr"]] == -7                        # no programs: none written
    st = Stacks()
    x = labelled(st, (2, 2))
    repeat(st, x, (2, 2), 1, 0, False, False)
    assert st.ri32[R["shape"]:R["shape"] + 2].tolist() == [2, 0]
    assert st.ri32[R["ptrb"]:R["ptrb"] + 2].tolist() == [0, -7] and st.ri32[R["codeptr"]] == 0
    with pytest.raises(ValueError, match="Division by zero in argument 'g'"):
        fr._c_closure_432(0, 0, 0, x["cof"], 1, 0, 1, 0, True, 1, 0, 1, 1, x["subj"], x["ptrb"], 0, 0, 0, 0, 0,
                          st.rf64, st.ri32, st.ri64, 0, 0, 0, 0, 0, x["shape"], x["ptrb"], st.wf64, st.wi32,
                          st.wi64)


@pytest.mark.parametrize("sparse", [False, True])
def test_two_dimensional_transposes(sparse):
    st = Stacks()
    stored = [1, 2, 3] if sparse else None
    x = labelled(st, (2, 3), stored, programs=True)
    st.ri32[R["codeptr"]] = 0
    if sparse:
        fr._c_closure_428(x["cconst"], x["code"], x["codeptr"], 2, 3, x["cof"], x["subj"], x["ptrb"], x["sp"],
                          x["natoms"], 3, 300, 320, R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64,
                          st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], st.wf64, st.wi32, st.wi64, st.xi32)
        assert st.xi32[300:303].tolist() == [2, 0, 1]
        assert st.ri64[R["sp"]:R["sp"] + 3].tolist() == [1, 2, 4]
    else:
        fr._c_closure_429(x["cconst"], x["code"], x["codeptr"], 2, 3, x["cof"], x["subj"], x["ptrb"], x["natoms"],
                          R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32, st.ri64, R["subj"],
                          R["ptrb"], st.wf64, st.wi32, st.wi64)
    want = labels(x, (2, 3), stored).T
    assert (elements_as_array(st, 3 if sparse else 6, (3, 2), sparse, True) == want).all()


@pytest.mark.parametrize("dperm", [(0, 1, 2), (2, 0, 1), (1, 2, 0), (2, 1, 0)])
def test_axis_permutations(dperm):
    want_shape = tuple(SHAPE[k] for k in dperm)
    stride = i64(6, 2, 1)
    dstride = i64(want_shape[1] * want_shape[2], want_shape[2], 1)
    # Dense: in one pass.
    st = Stacks()
    x = labelled(st, SHAPE, programs=True)
    fr._c_closure_424(i32(*dperm), 3, st.ri32, R["shape"], x["shape"], st.wi32)
    assert tuple(st.ri32[R["shape"]:R["shape"] + 3]) == want_shape
    fr._c_closure_427(x["cconst"], x["code"], x["codeptr"], i32(*dperm), dstride, x["cof"], x["subj"], x["ptrb"],
                      x["natoms"], 3, 12, R["cconst"], R["code"], R["codeptr"], R["cof"], st.rf64, st.ri32,
                      st.ri64, R["subj"], R["ptrb"], stride, st.wf64, st.wi32, st.wi64)
    want = np.transpose(labels(x, SHAPE), dperm)
    assert (elements_as_array(st, 12, want_shape, False, True) == want).all()
    # Sparse: new indices, an ordering by the caller, then appended.
    st = Stacks()
    x = labelled(st, SHAPE, STORED)
    st.ri32[R["shape"]:R["shape"] + 3] = want_shape
    sp = np.zeros(len(STORED), np.int64)
    fr._c_closure_425(i32(*dperm), x["sp"], 3, len(STORED), st.ri32, R["shape"], sp, stride, st.wi64)
    perm = np.argsort(sp, kind="stable").astype(np.int64)
    st.ri32[R["ptrb"]] = 0
    counts = fr._c_closure_426(x["cconst"], x["code"], 4, x["codeptr"], x["cof"], x["subj"], x["ptrb"], 5, 0,
                               x["natoms"], len(STORED), perm, R["cconst"], R["code"], R["codeptr"], R["cof"],
                               st.rf64, st.ri32, st.ri64, R["subj"], R["ptrb"], R["sp"], sp, st.wf64, st.wi32,
                               st.wi64)
    assert counts == (4, 5 + len(STORED), len(STORED))
    want = np.transpose(labels(x, SHAPE, STORED), dperm)
    assert (elements_as_array(st, len(STORED), want_shape, True, False) == want).all()


def test_append_nothing_and_bad_strides():
    st = Stacks()
    x = labelled(st, (2, 3), [1, 2, 3])
    assert fr._c_closure_426(0, 0, 4, 0, x["cof"], x["subj"], x["ptrb"], 5, 6, 0, 0, None, 0, 0, 0, 0, st.rf64,
                             st.ri32, st.ri64, 0, 0, 0, None, st.wf64, st.wi32, st.wi64) == (4, 5, 6)
    assert st.ri32[0] == -7
    with pytest.raises(ValueError, match="Division by zero in argument 'stride'"):
        fr._c_closure_425(i32(1, 0), x["sp"], 2, 3, st.ri32, 0, i64(0, 0, 0), i64(0, 1), st.wi64)
    with pytest.raises(ValueError, match="Division by zero in argument 'dstride'"):
        fr._c_closure_427(0, 0, 0, i32(1, 0), i64(0, 1), x["cof"], x["subj"], x["ptrb"], 0, 2, 3, 0, 0, 0, 0,
                          st.rf64, st.ri32, st.ri64, 0, 0, i64(3, 1), st.wf64, st.wi32, st.wi64)
