"""Concatenation along an axis, repetition along a new axis, list and shape
table stacking, and interleaving."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, shape_message, short_message


def test_joined_extent_over_a_sequence_of_shapes():
    rshape = i32(9, 0)
    shapes = np.empty(3, dtype=object)
    shapes[:] = [i32(2, 3), i32(4), None]
    fr._c_closure_233(1, 3, rshape, shapes)
    assert rshape.tolist() == [9, 5]
    fr._c_closure_233(1, 0, None, None)
    bad = np.empty(2, dtype=object)
    bad[:] = [i32(1), i64(2)]
    with pytest.raises(ValueError, match=shape_message("shapes")):
        fr._c_closure_233(0, 2, rshape, bad)
    with pytest.raises(ValueError, match=index_message("shapes")):
        fr._c_closure_233(0, 4, rshape, shapes)


def test_offsets_and_shift():
    offset = i32(0, -1, -1)
    fr._c_closure_238(3, offset, i32(2, 3))
    assert offset.tolist() == [0, 2, 5]
    rsp = i64(0, 0, 0, 0, 0, 1, 2, 0)
    assert fr._c_closure_237(1, 5, 10, i32(0, 2), rsp) == 7
    assert rsp.tolist() == [0, 0, 0, 0, 0, 11, 12, 0]
    assert fr._c_closure_237(0, 5, 10, i32(0, 2), None) == 5


@pytest.mark.parametrize("b,c,patterns,expected", [
    (1, 4, [(2,), (3,)], [4, 7]),          # along the last axis of two 2 x 2 operands
    (2, 4, [(2,), (3,)], [2, 7]),          # along the first axis
])
def test_rewrite_operands(b, c, patterns, expected):
    rsp = np.array([x for p in patterns for x in p], np.int64)
    numnz = i32(*[len(p) for p in patterns])
    assert fr._c_closure_240(c, b, 0, 2, numnz, i32(0, 2), rsp, i32(2, 2)) == len(rsp)
    assert rsp.tolist() == expected


def test_rewrite_operands_edges():
    assert fr._c_closure_240(4, 1, 3, 0, None, None, None, None) == 3
    rsp = i64(1)
    assert fr._c_closure_240(4, 1, 0, 2, i32(0, 1), i32(9, 0), rsp, i32(9, 2)) == 1
    assert rsp.tolist() == [1]
    with pytest.raises(ValueError, match="Division by zero in argument 'sdims'"):
        fr._c_closure_240(4, 1, 0, 1, i32(1), i32(0), rsp, i32(0))


def test_sparse_repetitions():
    rn, rsp = np.full(4, -1, np.int64), np.full(4, -1, np.int64)
    assert fr._c_closure_217(1, 3, 1, rn, rsp, i64(70), i64(2)) == 4
    assert rsp.tolist() == [-1, 6, 7, 8] and rn.tolist() == [-1, 70, 70, 70]
    assert fr._c_closure_216(10, 0, 2, 2, rn, rsp, i64(5, 6), i64(1, 4)) == 4
    assert rsp.tolist() == [1, 4, 11, 14] and rn.tolist() == [5, 6, 5, 6]
    assert fr._c_closure_218(2, 3, 0, 2, 1, 12, rn, rsp, 6, 3, i64(9), i64(10)) == 2
    assert rsp[:2].tolist() == [16, 22] and rn[:2].tolist() == [9, 9]
    for call in (lambda: fr._c_closure_217(5, 0, 1, None, None, None, None),
                 lambda: fr._c_closure_216(10, 5, 2, 0, None, None, None, None),
                 lambda: fr._c_closure_218(2, 3, 5, 0, 1, 12, None, None, 6, 3, None, i64(10))):
        assert call() == 5
    with pytest.raises(ValueError, match="Division by zero in argument 'U'"):
        fr._c_closure_218(2, 3, 5, 0, 1, 12, None, None, 0, 3, None, i64(10))
    with pytest.raises(ValueError, match=short_message("rsp")):
        fr._c_closure_217(2, 3, 1, rn, rsp, i64(70), i64(2))


def test_dense_repetition():
    rn = np.full(8, -1, np.int64)
    assert fr._c_closure_226(1, 2, 2, 1, 2, rn, 8, 2, i64(0, 10, 11, 12, 13)) == 5
    assert rn.tolist() == [10, 11, 12, 13, 10, 11, 12, 13]
    assert fr._c_closure_226(1, 2, 2, 1, 0, None, 8, 2, None) == 5
    assert fr._c_closure_226(0, 2, 2, 1, 2, None, 8, 2, None) == 1
    with pytest.raises(ValueError, match=index_message("rnativeidxs")):
        fr._c_closure_226(1, 2, 2, 1, 2, rn[:7], 8, 2, i64(0, 10, 11, 12, 13))


def test_list_concatenation_and_shape_tables():
    r = np.full(6, -1, np.int32)
    fr._c_closure_276(r, i32(4, 7))
    fr._c_closure_277(r, i32(4, 7), i32(1, 9, 3))
    assert r.tolist() == [4, 7, 1, 9, 3, -1]
    fr._c_closure_277(r, None, i32(8))
    assert r[0] == 8
    table = np.full((3, 3), 9, np.int32)
    fr._c_closure_252(2, 3, table)
    fr._c_closure_252(2, 0, None)
    assert table.tolist() == [[1, 1, 1], [1, 1, 1], [9, 9, 9]]
    fr._c_closure_254(1, table, i32(5, 6))
    assert table.tolist() == [[1, 1, 1], [5, 6, 1], [9, 9, 9]]
    rows = np.array([[2, 3], [4, 3], [1, 3]], np.int32)
    resshape = i32(2, 3)
    fr._c_closure_255(0, 3, resshape, np.asfortranarray(rows))
    fr._c_closure_255(1, 1, resshape, rows)
    assert resshape.tolist() == [7, 3]
    with pytest.raises(ValueError, match=short_message("shape")):
        fr._c_closure_254(3, table, i32(5))


def lists(*arrays):
    seq = np.empty(len(arrays), dtype=object)
    seq[:] = list(arrays)
    return seq


@pytest.mark.parametrize("rk,resshape,expected", [
    (1, (3,), [10, 20, 11, 21, 12, 22]),
    (1, (0,), [-1] * 6),
    (0, (3,), [10, 20] + [-1] * 4),
])
def test_interleave(rk, resshape, expected):
    out = np.full(6, -1, np.int32)
    fr._c_closure_258(out, 2, rk, lists(i32(10, 11, 12), i32(20, 21, 22)), i32(*resshape))
    assert out.tolist() == expected


def test_interleave_refusals():
    out = np.full(6, -1, np.int32)
    with pytest.raises(ValueError, match=shape_message("nidxlist")):
        fr._c_closure_258(out, 2, 1, lists(i32(10, 11, 12), i64(20, 21, 22)), i32(3))
    with pytest.raises(ValueError, match=short_message("nidxlist")):
        fr._c_closure_258(out, 2, 1, lists(i32(10, 11, 12), None), i32(3))
    assert (out == -1).all()
