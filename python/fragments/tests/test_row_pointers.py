"""Row-pointer arrays: the counting sort by row, pointers from sorted rows,
and the non-decreasing check."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, short_message


def test_grouping_entries_by_row_in_four_steps():
    ii, idxs = i64(2, 0, 2, 1), i64(10, 11, 12, 13)
    ptrb, subj = np.zeros(4, np.int64), np.full(4, -1, np.int64)
    fr._c_closure_605(ii, 4, ptrb)
    assert ptrb.tolist() == [0, 1, 1, 2]
    fr._c_closure_606(ptrb, 3)
    assert ptrb.tolist() == [0, 1, 2, 4]
    fr._c_closure_607(idxs, ii, 4, ptrb, subj)
    assert subj.tolist() == [11, 13, 10, 12]
    assert ptrb.tolist() == [1, 2, 4, 4]
    fr._c_closure_608(ptrb, 3)
    assert ptrb.tolist() == [1, 1, 2, 4]
    fr._c_closure_606(ptrb, 0)
    fr._c_closure_608(ptrb, 0)
    assert ptrb.tolist() == [1, 1, 2, 4]


def test_grouping_refuses_rows_outside_the_pointers():
    ptrb = np.zeros(3, np.int64)
    with pytest.raises(ValueError, match=index_message("ptrb")):
        fr._c_closure_605(i64(0, 2), 2, ptrb)
    with pytest.raises(ValueError, match=short_message("ii")):
        fr._c_closure_605(i64(0), 2, ptrb)
    with pytest.raises(ValueError, match=short_message("ptrb")):
        fr._c_closure_606(ptrb, 3)
    with pytest.raises(ValueError, match=index_message("subj")):
        fr._c_closure_607(i64(1), i64(0), 1, i64(5, 5, 5), np.zeros(5, np.int64))


@pytest.mark.parametrize("n,hi,pos,subi,pointers,reached", [
    (3, 3, 0, (0, 0, 2), [0, 2, 2], 3),
    (3, 3, 3, (0, 0, 2), [3, 3, 3], 3),           # pos = hi
    (2, 4, 1, (9, 0, 1, 1), [1, 2], 4),
    (3, 4, 0, (0, -1, 1, 2), [0, 1, 1], 1),       # a negative row is never passed
    (2, 2, 0, (0, 1, 1, 1), [0, 1], 2),           # the scan stops at hi
])
def test_pointers_from_sorted_rows(n, hi, pos, subi, pointers, reached):
    ptrb = np.full(n + 1, -1, np.int64)
    assert fr._c_closure_648(n, hi, pos, ptrb, i32(*subi)) == reached
    assert ptrb.tolist() == pointers + [-1]


@pytest.mark.parametrize("n,ptrb,flag,expected", [
    (3, (0, 2, 2, 5), True, True),
    (2, (0, 3, 2), True, False),
    (3, (0, 2, 2, 5), False, False),
    (0, (), True, True),
])
def test_nondecreasing_check(n, ptrb, flag, expected):
    assert fr._c_closure_617(n, i64(*ptrb), flag) is expected


def test_nondecreasing_check_needs_n_plus_one_entries():
    with pytest.raises(ValueError, match=short_message("ptrb")):
        fr._c_closure_617(3, i64(0, 1, 2), True)
