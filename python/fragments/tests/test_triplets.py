"""Triplets, dense row-major blocks and 2-D arrays."""
import math

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i32, index_message, shape_message, short_message


def test_scatter_into_block():
    r = np.zeros(6)
    fr._c_closure_649(3, r, i32(0, 1, 0), i32(2, 0, 2), f64(1.5, -2.0, 7.0))
    assert r.tolist() == [0, 0, 7.0, -2.0, 0, 0]     # the later duplicate wins
    fr._c_closure_649(3, r, None, i32(5), f64(9.0))
    assert r.tolist() == [0, 0, 7.0, -2.0, 0, 0]
    with pytest.raises(ValueError, match=index_message("r")):
        fr._c_closure_649(3, r, i32(2), i32(0), f64(1.0))
    with pytest.raises(ValueError, match=short_message("val")):
        fr._c_closure_649(3, r, i32(0, 1), i32(0, 0), f64(1.0))


@pytest.mark.parametrize("values", [
    [0.0, -0.0, math.nan, 2.5],
    [1.0, -1.0, 0.0, 3.0, -0.0],
    np.where(np.random.default_rng(7).random(50) < 0.5, 0.0,
             np.random.default_rng(8).normal(size=50)).tolist(),
])
def test_count_and_append_nonzeros_agree(values):
    n = len(values)
    val_ = f64(*values)
    subi_, subj_ = np.arange(n, dtype=np.int32), np.arange(n, dtype=np.int32)[::-1].copy()
    count = fr._c_closure_646(3, val_)
    subi, subj, val = (np.full(count, -1, np.int32), np.full(count, -1, np.int32),
                       np.full(count, -1.0))
    assert fr._c_closure_647(3, subi, subi_, subj, subj_, val, val_) == count
    keep = [k for k, x in enumerate(values) if x != 0 and not math.isnan(x)]
    assert val[3:].tolist() == [values[k] for k in keep]
    assert subi[3:].tolist() == keep
    assert subj[3:].tolist() == [n - 1 - k for k in keep]
    assert fr._c_closure_646(3, None) == 3


def test_append_nonzeros_into_a_short_destination_writes_nothing():
    val = np.zeros(2)
    with pytest.raises(ValueError, match=short_message("subi")):
        fr._c_closure_647(1, np.zeros(2, np.int32), i32(0, 1), np.zeros(2, np.int32),
                          i32(0, 1), val, f64(1.0, 2.0))
    assert not val.any()


@pytest.mark.parametrize("nent,flag,subi_,subj_,expected", [
    (2, True, (0, 1), (0, 2), True),      # flag stays true
    (0, False, (), (), False),
    (2, False, (0, 1), (0, 2), False),
    (2, False, (0, -1), (0, 0), True),
    (2, False, (0, 2), (0, 0), True),     # row equal to m
    (2, False, (0, 0), (-1, 0), True),
    (2, False, (0, 0), (0, 3), True),     # column equal to n
    (1, False, (0, 5), (0, 0), False),    # only nent entries are looked at
])
def test_index_check(nent, flag, subi_, subj_, expected):
    assert fr._c_closure_645(2, 3, nent, flag, i32(*subi_), i32(*subj_)) is expected


def test_full_pattern():
    subi, subj = np.full(12, -1, np.int32), np.full(12, -1, np.int32)
    assert fr._c_closure_644(2, 3, 5, subi, subj) == 11
    assert subi[5:11].tolist() == [0, 0, 0, 1, 1, 1]
    assert subj[5:11].tolist() == [0, 1, 2, 0, 1, 2]
    assert subi[:5].tolist() == [-1] * 5 and subi[11] == -1
    assert fr._c_closure_644(0, 3, 5, None, None) == 5


def test_block_copy_with_change_of_layout():
    data = np.arange(10, dtype=np.float64)
    new = np.full(6, -1.0)
    assert fr._c_closure_643(data, 2, 3, new, 4, 2) == 10
    assert new.tolist() == [4, 7, 5, 8, 6, 9]           # column-major
    assert fr._c_closure_643(data, 2, 0, new, 4, 2) == 4
    assert fr._c_closure_643(data, 0, 3, new, 4, 2) == 4
    with pytest.raises(ValueError, match=index_message("newdata")):
        fr._c_closure_643(data, 2, 3, np.full(5, -1.0), 0, 2)
    with pytest.raises(ValueError, match=short_message("data")):
        fr._c_closure_643(data, 2, 3, new, 5, 2)


def test_largest_indices():
    assert fr._c_closure_642(0, 0, 3, i32(4, 1, 2, 99), i32(0, 9, 3, 99)) == (4, 9)
    assert fr._c_closure_641(7, 7, 3, i32(4, 1, 2), i32(0, 9, 3)) == (7, 9)
    assert fr._c_closure_642(-1, -2, 0, None, None) == (-1, -2)


def test_two_dimensional_array_to_triplets():
    data = np.arange(12, dtype=np.float64).reshape(3, 4).T    # 4 x 3, F-order
    subi, subj, val = np.zeros(6, np.int32), np.zeros(6, np.int32), np.zeros(6)
    assert fr._c_closure_640(data, 2, 3, 0, subi, subj, val) == 6
    assert subi.tolist() == [0, 0, 0, 1, 1, 1]
    assert subj.tolist() == [0, 1, 2, 0, 1, 2]
    assert val.tolist() == [0, 4, 8, 1, 5, 9]
    with pytest.raises(ValueError, match=shape_message("data")):
        fr._c_closure_640(np.arange(4.0), 2, 2, 0, subi, subj, val)
    with pytest.raises(ValueError, match=short_message("data")):
        fr._c_closure_640(data, 5, 3, 0, np.zeros(15, np.int32), np.zeros(15, np.int32), np.zeros(15))


def test_shifted_diagonal():
    subi, subj = np.full(5, -1, np.int32), np.full(5, -1, np.int32)
    fr._c_closure_637(3, 1, i32(0, 2, 5), 10, 20, subi, subj)
    assert subi.tolist() == [-1, 10, 12, 15, -1]
    assert subj.tolist() == [-1, 20, 22, 25, -1]
    with pytest.raises(ValueError, match=short_message("subj")):
        fr._c_closure_637(3, 3, i32(0, 2, 5), 0, 0, np.zeros(6, np.int32), subj)
