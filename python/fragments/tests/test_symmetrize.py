"""The five-axis view of a pair of axes and the symmetric part of dense and
sparse operands over it, checked against a direct computation."""
import itertools

import numpy as np
import pytest

import fragments as fr
from helpers import i32, i64, index_message, short_message
from stacks import FILL, Stacks, read_elements, result_stacks


def ravel(index, shape):
    v = 0
    for i, m in zip(index, shape):
        v = v * m + i
    return v


def swapped(index, p, q):
    t = list(index)
    t[p], t[q] = t[q], t[p]
    return tuple(t)


def halved(terms, code):
    out = []
    for t in terms:
        atoms = t[2] if len(t) > 2 else []
        out.append((t[0], t[1] * 0.5) + ((atoms + [(2, 0.5), (5,)],) if code else ()))
    return out


def symmetric_part(stored, shape, p, q, code):
    """{linear index: terms} of the symmetric part of {linear index: terms}."""
    out = {}
    for index in itertools.product(*map(range, shape)):
        own, partner = ravel(index, shape), ravel(swapped(index, p, q), shape)
        if own not in stored and partner not in stored:
            continue
        if index[p] == index[q]:
            out[own] = [t if code else t[:2] for t in stored[own]]
        else:
            out[own] = halved(stored.get(own, []), code) + halved(stored.get(partner, []), code)
    return out


def five_axis(stacks, shape, p, q):
    """dim and int64 strides of the pair (p, q), built by the view kernels."""
    at = stacks.ints(shape)
    wi32 = np.array(stacks.i32, np.int32)
    n = shape[p]
    dim = i32(1, n, 1, n, 1)
    fr._c_closure_564(dim, p, at, wi32)
    fr._c_closure_565(dim, p, q, at, wi32)
    fr._c_closure_566(dim, q, len(shape), at, wi32)
    stride = i64(0, 0, 0, 0, 1)
    fr._c_closure_567(dim, stride)
    return dim, stride


def term(k, code):
    """Term k: variable 100 + k, coefficient k + 1; with code, odd terms have one atom."""
    if not code:
        return (100 + k, float(k + 1))
    return (100 + k, float(k + 1), [(1, float(k))] if k % 2 else [])


@pytest.mark.parametrize("shape,p,q", [((3, 2, 3), 0, 2), ((2, 2, 3), 0, 1), ((2, 3, 1, 3), 1, 3),
                                     ((1, 1), 0, 1)])
@pytest.mark.parametrize("code", [False, True])
def test_dense_symmetric_part_and_its_count(shape, p, q, code):
    size = int(np.prod(shape))
    # Element v holds v % 3 terms (some elements none).
    elements = [[term(10 * v + k, code) for k in range(v % 3)] for v in range(size)]
    stacks = Stacks()
    op = stacks.push(elements, shape=shape)
    dim, stride = five_axis(stacks, shape, p, q)
    wi32, wi64, wf64 = stacks.arrays()
    T, A = op.nnz, op.ncodeatom
    rcode = int(code)
    natom, nterm = fr._c_closure_575(op.codeptr, dim, rcode, op.ptr, 2 * A + 4 * T, 2 * T, stride, wi32)

    res = result_stacks(400)
    ri32, ri64, rf64 = res
    ri32[0] = 0
    ri32[200] = 0
    out = fr._c_closure_577(op.cconst, op.code, 0, op.codeptr, op.cof, shape[p], dim, 0, op.nidxs, 0,
                            op.ptr, 0, 250, 200, 100, 0, rf64, ri32, ri64, rcode, 0, 0, stride, wf64,
                            wi32, wi64)
    assert out == ((natom if code else 0), size, nterm, size)
    expected = symmetric_part(dict(enumerate(elements)), shape, p, q, code)
    got = read_elements(res, size, 0, 0, 100, code=(200, 250, 0) if code else None)
    assert got == [expected.get(v, []) for v in range(size)]


def test_five_axis_view_of_a_middle_pair():
    stacks = Stacks()
    dim, stride = five_axis(stacks, (2, 3, 4, 3, 5), 1, 3)
    assert dim.tolist() == [2, 3, 4, 3, 5]
    assert stride.tolist() == [180, 60, 15, 5, 1]
    stride32 = i32(0, 0, 0, 0, 1)
    fr._c_closure_555(dim, stride32)
    assert stride32.tolist() == [180, 60, 15, 5, 1]


def test_extent_products_store_after_every_factor_and_wrap():
    wi32 = i32(65536, 65536, 3)
    dim = i32(1, 0, 1, 0, 1)
    fr._c_closure_564(dim, 2, 0, wi32)
    fr._c_closure_553(dim, 0, wi32, -1, 1)        # lo + 1 = 0 .. hi - 1 = 0
    fr._c_closure_554(dim, 3, 0, wi32, 1)         # axis 2 only
    assert dim.tolist() == [0, 0, 65536, 0, 3]
    fr._c_closure_565(dim, 1, 2, 0, wi32)         # empty range
    fr._c_closure_564(dim, 0, 0, None)
    assert dim.tolist() == [0, 0, 65536, 0, 3]
    # dim and the shape may be one array: the factor read after a store sees it.
    both = i32(1, 1, 1, 3, 2)
    fr._c_closure_566(both, 2, 5, 0, both)        # (2 * 3), then times the stored 6
    assert both.tolist() == [1, 1, 1, 3, 36]


def test_dense_count_needs_a_pointer_per_element():
    dim, stride = i32(2**20, 2**10, 1, 2**10, 1), i64(0, 0, 0, 0, 1)     # zero strides revisit one element
    with pytest.raises(ValueError, match=short_message("wi32")):
        fr._c_closure_575(0, dim, 0, 0, 0, 0, stride, i32(0, 0))
    assert fr._c_closure_577(0, 0, 3, 0, 0, 2**20, i32(2**20, 0, 1, 0, 0), 1, 0, 2, 0, 0, 0, 0, 0, 4,
                             None, None, None, 0, 0, 0, stride, None, None, None) == (3, 1, 2, 4)


def test_strides_must_be_given():
    with pytest.raises(TypeError):
        fr._c_closure_567(i32(1, 2, 1, 2, 1), None)
    with pytest.raises(TypeError):
        fr._c_closure_268(i32(1, 2, 1, 2, 1), None)


def run_sparse(stored, shape, p, q, code):
    """Sorts, counts and fills the symmetric part of a sparse operand; returns
    ({index: terms}, the counts, the fill's counters)."""
    sp = sorted(stored)
    stacks = Stacks()
    op = stacks.push([stored[v] for v in sp], sp=sp, shape=shape)
    dim, stride = five_axis(stacks, shape, p, q)
    wi32, wi64, wf64 = stacks.arrays()
    n = len(sp)
    xi32 = np.full(40, FILL, np.int32)
    xi64 = np.full(20, FILL, np.int64)
    fr._c_closure_532(0, n, xi32)
    xperm, xtmp = fr._c_closure_569(0, dim, n, i32(1, 2, 3, 0), op.sp, stride, 15, wi64, xi32, 30)
    fr._c_closure_571(xperm, n, op.sp, stride, wi64, xi32, xi64, 2)
    assert xi64[2:2 + n].tolist() == sorted(xi64[2:2 + n].tolist())
    nout = fr._c_closure_572(n, 0, op.sp, None, wi64, xi64, 2)
    rcode = int(code)
    counts = fr._c_closure_570(op.codeptr, rcode, n, op.ptr, 0, 0, op.sp, stride, wi32, wi64)
    res = result_stacks(300)
    res[0][0] = 0
    res[0][100] = 0
    out = fr._c_closure_574(op.cconst, op.code, 0, op.codeptr, op.cof, xperm, 0, 0, 0, n, op.nidxs, 0,
                            op.ptr, 0, 150, 100, 50, res[2], res[0], res[1], rcode, 0, 0, 200, op.sp,
                            stride, wf64, wi32,
                            wi64, xi32, xi64, 2)
    got = read_elements(res, out[1], 0, 0, 50, code=(100, 150, 0) if code else None)
    return dict(zip(res[1][200:200 + out[1]].tolist(), got)), (counts, nout), out, (xperm, xtmp)


# Shape (3, 2, 3), pair (0, 2): (0,0,1) and its partner (1,0,0), (0,1,2)
# whose partner (2,1,0) is missing, the diagonal (1,1,1), and (2,0,1).
STORED = {1: [(11, 1.0, [(1, 2.0)])], 6: [(12, 2.0)], 5: [(13, 3.0), (14, 4.0, [(1, 1.0)])],
          10: [(15, 5.0, [(2, 7.0)])], 13: []}


@pytest.mark.parametrize("code", [False, True])
def test_sparse_symmetric_part(code):
    stored = {v: [t if code else t[:2] for t in terms] for v, terms in STORED.items()}
    got, ((natom, nterm), nout), out, _ = run_sparse(stored, (3, 2, 3), 0, 2, code)
    expected = symmetric_part(stored, (3, 2, 3), 0, 2, code)
    assert list(got) == sorted(expected)             # ascending, each index once
    assert got == expected
    assert out == ((natom if code else 0), nout, 5, 5, nterm)
    assert nout == len(expected)


def test_sort_passes_over_unit_extents_do_not_exchange_buffers():
    # 3 x 3 matrix: axes 0 and 2 of the view have extent 1, two passes remain.
    _, _, _, offsets = run_sparse({1: [(1, 1.0)], 5: [(2, 1.0)]}, (3, 3), 0, 1, False)
    assert offsets == (0, 15)
    _, _, _, offsets = run_sparse({1: [(1, 1.0)]}, (3, 2, 3), 0, 2, False)
    assert offsets == (15, 0)


def test_sparse_operand_of_diagonal_elements_is_copied():
    stored = {0: [(1, 1.5, [(1, 2.0)])], 4: [(2, -1.0, [])], 8: []}
    got, ((natom, nterm), nout), out, _ = run_sparse(stored, (3, 3), 0, 1, True)
    assert got == stored
    assert (natom, nterm, nout) == (1, 2, 3)


def test_sparse_operand_without_elements():
    got, ((natom, nterm), nout), out, _ = run_sparse({}, (2, 2), 0, 1, True)
    assert got == {} and (natom, nterm, nout) == (0, 0, 0) and out == (0, 0, 0, 0, 0)


def test_transposed_index_with_a_zero_stride_is_refused():
    xi64 = np.zeros(1, np.int64)
    with pytest.raises(ValueError, match="Division by zero in argument 'stride'"):
        fr._c_closure_571(0, 1, 0, i64(0, 0, 1, 1, 1), i64(3), i32(0), xi64, 0)
    with pytest.raises(ValueError, match=index_message("wi64")):  # a listed position outside
        fr._c_closure_571(0, 1, 0, i64(4, 2, 2, 1, 1), i64(3), i32(5), xi64, 0)
