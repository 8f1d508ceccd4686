"""Sorted key lists: merging duplicate keys, counting and order checks."""
from array import array

import numpy as np
import pytest

import fragments as fr
from helpers import f64, i64, index_message

# Both exporters of 64-bit integers: NumPy's int64 ("l") and array("q").
INT64_KINDS = [lambda v: np.array(v, np.int64), lambda v: array("q", v)]


@pytest.mark.parametrize("as_int64", INT64_KINDS)
def test_merge_of_a_sorted_list(as_int64):
    inst, cof = np.array([3, -1, -1], np.int64), f64(1.0, -1, -1)
    inst_ = as_int64([3, 3, 5, 5, 5, 9])
    assert fr._c_closure_634(cof, f64(1, 2, 3, 4, 5, 6), inst, inst_, 0) == 2
    assert inst.tolist() == [3, 5, 9] and cof.tolist() == [3, 12, 6]


def test_a_smaller_key_is_added_to_the_current_entry():
    inst, cof = np.zeros(2, np.int64), f64(1.0, 0)
    assert fr._c_closure_634(cof, f64(1, 2, 4, 8), inst, i64(5, 7, 6, 6), 0) == 1
    assert inst.tolist() == [0, 7] and cof.tolist() == [1.0, 14.0]
    assert fr._c_closure_634(cof, f64(5), inst, i64(3), 1) == 1     # one term: nothing


def sorted_case(seed, n=40):
    rng = np.random.default_rng(seed)
    keys = rng.integers(0, 12, n).astype(np.int64)
    return keys, rng.normal(size=n)


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_counting_agrees_with_merging(seed):
    keys, cofs = sorted_case(seed)
    perm = np.argsort(keys, kind="stable").astype(np.int64)
    size = fr._c_closure_635(keys, 1, perm)
    assert size == len(np.unique(keys))
    results = []
    for name in (636, 629):
        inst, cof = np.full(size, -7, np.int64), np.full(size, np.nan)
        inst[0], cof[0] = keys[perm[0]], cofs[perm[0]]
        assert getattr(fr, f"_c_closure_{name}")(cof, cofs, inst, keys, 0, perm) == size - 1
        results.append((inst.tolist(), cof.tolist()))
    assert results[0] == results[1]
    inst, sums = results[0]
    assert inst == np.unique(keys).tolist()
    assert np.allclose(sums, [cofs[keys == k].sum() for k in inst])

    skeys, scofs = keys[perm], cofs[perm]
    assert fr._c_closure_633(skeys, 1) == size
    inst, cof = np.zeros(size, np.int64), np.zeros(size)
    inst[0], cof[0] = skeys[0], scofs[0]
    assert fr._c_closure_634(cof, scofs, inst, skeys, 0) == size - 1
    assert inst.tolist() == results[0][0] and np.allclose(cof, results[0][1])


def test_counting_examples():
    assert fr._c_closure_633(i64(1, 1, 1), 1) == 1
    assert fr._c_closure_626(None, 4) == 4
    assert fr._c_closure_635(i64(7, 9, 4), 1, i64(2, 0, 1)) == 3
    with pytest.raises(ValueError, match=index_message("inst_")):
        fr._c_closure_635(i64(7, 9, 4), 1, i64(2, 0, 3))


@pytest.mark.parametrize("kernel,args,expected", [
    (632, (i64(2, 2, 3), True), True),
    (632, (i64(2, 1), True), False),
    (632, (i64(2, 3), False), False),
    (632, (None, True), True),
    (631, (False, i64(0, 4, 9), 2, 5), False),    # only the first n keys
    (631, (False, i64(0, -1), 2, 5), True),
    (631, (False, i64(0, 5), 2, 5), True),
    (631, (True, None, 0, 5), True),
    (616, (i64(-9), True, 5), True),              # one key: not tested
    (616, (i64(-1, 0), True, 5), True),           # the first key is not range-tested
    (616, (i64(0, 0), True, 5), False),
    (616, (i64(0, 5), True, 5), False),
    (616, (i64(0, 3, 4), False, 5), False),
])
def test_order_and_range_checks(kernel, args, expected):
    assert getattr(fr, f"_c_closure_{kernel}")(*args) is expected
