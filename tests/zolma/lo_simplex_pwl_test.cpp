// The linear optimizer's simplex run on fit2p, whose columns come in
// groups of parallel columns with rising cost ratios: the presolved
// problem's chains reach the engine as piecewise-linear terms, the answer
// passes the shared checker and the basis check, and the primal simplex
// needs far fewer iterations with the terms than without them. Solved in
// the free form, fit2p is dualized: its dual keeps only chains of two
// pieces (a column's two bound duals) and the primal simplex becomes the
// dual one on that form.
#include "task_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/checker.h"
#include "zolma/zolmainfo_private.h"

namespace {

constexpr double kFit2pOptimum = 6.8464293294e+04;

struct Outcome {
  int32_t pieces = -1, minbreak = -1, maxbreak = -1, dualized = -1;
  int32_t primaliter = -1, dualiter = -1;
};

class LoSimplexPwl : public TaskTest {
protected:
  // One solve of fit2p with the given optimizer, solve form and detection
  // setting; the basic solution is judged by the checker and the basis
  // check.
  Outcome solve(ZLMint32t optimizer, ZLMint32t form, ZLMint32t detect)
  {
    Outcome run;
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/fit2p.mps.gz";
    EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, detect), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ZLMint32t trm = -1;
    EXPECT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
    const double scale = 1.0 + std::fabs(kFit2pOptimum);
    EXPECT_NEAR(c.pobj, kFit2pOptimum, 1e-9 * scale);
    EXPECT_NEAR(c.dobj, kFit2pOptimum, 1e-8 * scale);
    EXPECT_LE(c.pviol, 1e-6 * scale);
    EXPECT_LE(c.dviol, 1e-6 * scale);
    std::vector<ZLMint32t> skc(p.blc.size()), skx(p.blx.size());
    EXPECT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    EXPECT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
    run.pieces = task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_NUM_VARIABLES];
    run.minbreak = task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MIN_NUM_BREAKPOINTS];
    run.maxbreak = task->iinfprivate[ZOLMA_PIINF_PRESOLVE_PWL_MAX_NUM_BREAKPOINTS];
    run.dualized = task->iinf[ZLM_IINF_SIM_SOLVE_DUAL];
    run.primaliter = task->iinf[ZLM_IINF_SIM_PRIMAL_ITER];
    run.dualiter = task->iinf[ZLM_IINF_SIM_DUAL_ITER];
    return run;
  }
};

// The primal form: fit2p's 3000 chains of four or five parallel columns
// become terms of the engine, and the primal loops step along their pieces
// instead of pivoting each one in (some 15000 iterations without them, a
// few hundred with them).
TEST_F(LoSimplexPwl, PrimalSimplexTakesTheChainsAsTerms)
{
  const Outcome with = solve(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_PRIMAL, ZLM_ON);
  EXPECT_EQ(with.dualized, 0);
  EXPECT_EQ(with.pieces, 3000);
  EXPECT_EQ(with.minbreak, 3);
  EXPECT_EQ(with.maxbreak, 4);
  EXPECT_EQ(with.dualiter, 0);
  EXPECT_GT(with.primaliter, 0);
  const Outcome without = solve(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_PRIMAL, ZLM_OFF);
  EXPECT_EQ(without.pieces, 0);
  EXPECT_EQ(without.minbreak, 0);
  EXPECT_EQ(without.maxbreak, 0);
  EXPECT_LT(10 * with.primaliter, without.primaliter)
      << "with terms " << with.primaliter << ", without " << without.primaliter;
}

// The free form dualizes fit2p. The dual form's chains are the pairs of
// bound duals of the primal's columns (one breakpoint each); the primal
// simplex, switched to the dual one on the dual form, solves it with or
// without them, and a second solve without them writes the items anew.
TEST_F(LoSimplexPwl, DualizedFormKeepsPairsOfBoundDualsOnly)
{
  const Outcome with = solve(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_FREE, ZLM_ON);
  EXPECT_EQ(with.dualized, 1);
  EXPECT_GT(with.pieces, 0);
  EXPECT_EQ(with.minbreak, 1);
  EXPECT_EQ(with.maxbreak, 1);
  EXPECT_EQ(with.primaliter, 0);
  EXPECT_GT(with.dualiter, 0);
  const Outcome without = solve(ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_FREE, ZLM_OFF);
  EXPECT_EQ(without.dualized, 1);
  EXPECT_EQ(without.pieces, 0);
}

}  // namespace
