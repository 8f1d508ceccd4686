"""Solutions, optimization and the Env methods around them: whole
solutions, solution vectors and their array checks, a small LP optimized
end to end, the batch optimization's arguments and the sparse Cholesky
factorization. Each test waits for the library functions it needs."""
import math

import pytest

import _zlm
from helpers import SOL_BAS, SOL_ITG, SOL_ITR, as_f64, as_i32, f64, i32, i64, method

ERR_UNDEF_SOLUTION = 22000
ERR_NO_DUAL_FOR_ITG_SOL = 2950
SOL_STA_OPTIMAL = 1


@pytest.fixture
def lp(task):
    """min x0 + x1 subject to x0 + x1 >= 1, x >= 0, built through the
    generated methods only."""
    assert task.appendcons_i_2(1) == (0, None)
    assert task.appendvars_i_2(2) == (0, None)
    assert task.putcj_id_3(0, 1.0) == (0, None) and task.putcj_id_3(1, 1.0) == (0, None)
    assert task.putarow_iOO_4(0, i32(0, 1), f64(1, 1)) == (0, None)
    assert task.putconbound_iidd_5(0, 0, 1.0, 1e30) == (0, None)
    assert task.putvarboundsliceconst_iiidd_6(0, 2, 0, 0.0, 1e30) == (0, None)
    return task


def test_whole_solutions(lp):
    put = method(lp, "putsolution_iOOOOOOOOOOO_13")
    assert put(SOL_ITR, *[None] * 11) == (0, None)
    assert lp.solutiondef_i_2(SOL_ITR) == (0, 1)
    code, info = lp.getsolutioninfo_i_2(SOL_ITR)
    assert code == 0 and len(info) == 11 and all(isinstance(v, float) for v in info)
    assert len(lp.getsolutioninfonew_i_2(SOL_ITR)[1]) == 14
    assert len(lp.getprimalsolutionnorms_i_2(SOL_ITR)[1]) == 3
    assert len(lp.getdualsolutionnorms_i_2(SOL_ITR)[1]) == 7
    assert put(SOL_BAS, i32(1), i32(1, 1), None, f64(2), f64(0.5, 1.5), None, None, None, None, None,
               None) == (0, None)
    keys, xx = bytearray(), f64(0, 0, 9)
    status = lp.getsolution_iOOOOOOOOOOO_13(SOL_BAS, i32(0), i32(0, 0), i32(), None, xx, *[None] * 6)
    assert status[0] == 0 and xx.tolist() == [0.5, 1.5, 9]
    assert lp.getskx_iO_2(SOL_BAS, keys) == (0, None) and as_i32(keys) == [1, 1]
    with pytest.raises(TypeError, match="^Expected a memoryview object for argument skn$"):
        lp.getsolution_iOOOOOOOOOOO_13(SOL_BAS, i32(0), i32(0, 0), None, *[None] * 8)
    assert lp.deletesolution_i_2(SOL_ITR) == (0, None)
    assert lp.solutiondef_i_2(SOL_ITR) == (0, 0)
    assert lp.getsolsta_i_2(SOL_ITR) == (ERR_UNDEF_SOLUTION, None)
    assert lp.getxx_iO_3(SOL_ITR, f64(0, 0))[0] == ERR_UNDEF_SOLUTION


def test_solution_vector_arguments(lp):
    put = method(lp, "putxx_iO_3")
    assert put(SOL_BAS, f64(1, 2)) == (0, None)
    with pytest.raises(TypeError, match="^Expected an array of 64-bit floats for argument xx, got elements"):
        lp.getxx_iO_3(SOL_BAS, i32(0, 0))
    with pytest.raises(TypeError, match="^Expected a continuous memoryview object for argument xx$"):
        lp.getxx_iO_3(SOL_BAS, f64(0, 0, 0, 0)[::2])
    with pytest.raises(TypeError, match="^Expected a memoryview object for argument xx$"):
        lp.getxx_iO_3(SOL_BAS, [0.0, 0.0])
    with pytest.raises(TypeError, match="^Array is too short in argument xx$"):
        lp.getxx_iO_3(SOL_BAS, f64(0))
    with pytest.raises(TypeError, match="^Expected a memoryview object for argument skc$"):
        lp.getskc_iO_3(SOL_BAS, None)
    with pytest.raises(TypeError, match="^Argument skx is too short$"):
        lp.putskxslice_iiiO_5(SOL_BAS, 0, 2, i32(1))
    xx = bytearray()
    assert lp.getxxslice_iiiO_4(SOL_BAS, 1, 2, xx) == (0, None) and as_f64(xx) == [2.0]
    assert lp.putxx_iO_3(SOL_ITG, f64(1, 0)) == (0, None)
    y = bytearray()
    assert lp.gety_iO_2(SOL_ITG, y) == (ERR_NO_DUAL_FOR_ITG_SOL, None) and len(y) == 8
    assert lp.putxc_iO_2(SOL_BAS, bytearray(f64(4.0))) == (0, None)
    xc = f64(0)
    assert lp.getxc_iO_3(SOL_BAS, xc) == (0, None) and xc.tolist() == [4.0]


def test_small_lp_end_to_end(lp):
    optimize = method(lp, "optimizetrm__1")
    code, trm = optimize()
    if code != 0 and not lp.solutiondef_i_2(SOL_BAS)[1] and not lp.solutiondef_i_2(SOL_ITR)[1]:
        pytest.skip(f"the library cannot solve linear problems yet (code {code})")
    assert (code, trm) == (0, 0)
    whichsol = SOL_BAS if lp.solutiondef_i_2(SOL_BAS)[1] else SOL_ITR
    xx = bytearray()
    assert lp.getxx_iO_2(whichsol, xx) == (0, None) and len(xx) == 16
    code, obj = lp.getprimalobj_i_2(whichsol)
    assert code == 0 and math.isclose(obj, 1.0, abs_tol=1e-8)
    assert lp.getsolsta_i_2(whichsol) == (0, SOL_STA_OPTIMAL)


def test_batch_optimization_arguments(env, task):
    batch = method(env, "optimizebatch_idiOOO_7")
    with pytest.raises(ValueError, match="^Expected a list of Tasks for argument task$"):
        batch(0, -1.0, 1, [task, 5], i32(0, 0), i32(0, 0))

    class MyTask(_zlm.Task):
        pass

    with pytest.raises(ValueError, match="^Expected a list of Tasks for argument task$"):
        batch(0, -1.0, 1, [MyTask(None)], i32(0), i32(0))
    with pytest.raises(ValueError, match="^Expected a list object for argument task$"):
        batch(0, -1.0, 1, (task,), i32(0), i32(0))
    with pytest.raises(TypeError, match="^Argument rcode is too short$"):
        batch(0, -1.0, 1, [task, task], i32(0, 0), i32(0))
    with pytest.raises(TypeError, match="^Expected a memoryview object for argument trmcode$"):
        batch(0, -1.0, 1, None, None, i32())
    assert batch(0, -1.0, 1, None, i32(), i32()) == (0, None)
    trm, res = bytearray(b"x"), bytearray(b"y")
    assert env.optimizebatch_idiOOO_5(0, -1.0, 1, [], trm, res) == (0, None) and trm == res == b""


def test_sparse_cholesky_and_triangular_solve(env):
    factor = method(env, "computesparsecholesky_iidOOOOOOOOOO_8")
    solve = method(env, "sparsetriangularsolvedense_iOOOOO_7")
    # The lower triangle of [[4, 2], [2, 3]] by columns.
    outputs = [bytearray() for _ in range(6)]
    code, nnz = factor(0, 0, 1e-14, i32(2, 1), i64(0, 2), i32(0, 1, 1), f64(4, 2, 3), *outputs)
    assert code == 0 and nnz >= 3
    perm, diag, lnzc, lptrc, lsubc, lvalc = outputs
    assert len(perm) == 8 and len(diag) == 16 and len(lsubc) == 4 * nnz and len(lvalc) == 8 * nnz
    with pytest.raises(TypeError, match="^Array is too short in argument asubc$"):
        factor(0, 0, 1e-14, i32(2, 1), i64(0, 2), i32(0, 1), f64(4, 2, 3), *outputs)
    with pytest.raises(TypeError, match="^Mismatching lengths of arguments b,lnzc,lptrc$"):
        solve(0, memoryview(lnzc).cast("i"), memoryview(lptrc).cast("q"), memoryview(lsubc).cast("i"),
              memoryview(lvalc).cast("d"), f64(1, 2, 3))
