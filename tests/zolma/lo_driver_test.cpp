// The linear optimizer's paths on Netlib problems: the interior point with
// and without presolve, the problem solved through its dual, through its
// folded form, and the concurrent optimizer. Every path must reach the
// published optimum, and every answer is judged by the shared checker
// against the task's data. Then the simplex paths and the task-level cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "common/cputime.h"
#include "common/envtask.h"
#include "common/intpnt_expect.h"
#include "common/planted_symmetry.h"
#include "common/sanitized.h"
#include "zolma.h"

namespace {

using zolmatest::finitemax;

// A callback that keeps the code of every call in the vector its handle
// points to.
ZLMint32t keepcode(ZLMtask_t, void *h, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                   const ZLMint64t *)
{
  static_cast<std::vector<ZLMint32t> *>(h)->push_back(code);
  return 0;
}

struct Instance {
  const char *file;
  double optimum;
};

struct Path {
  const char *name;
  ZLMint32t optimizer;
  ZLMint32t form;
  bool presolve;
  ZLMint32t folding = ZLM_FOLDING_MODE_OFF;
};

std::ostream &operator<<(std::ostream &os, const Instance &c) { return os << c.file; }
std::ostream &operator<<(std::ostream &os, const Path &p) { return os << p.name; }

class LoTask : public EnvTaskTest {
protected:
  void read(const char *file)
  {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  }
};

class LoPaths : public ::testing::WithParamInterface<std::tuple<Instance, Path>>, public LoTask {};

TEST_P(LoPaths, ReachThePublishedOptimum)
{
  const Instance &c = std::get<0>(GetParam());
  const Path &path = std::get<1>(GetParam());
  read(c.file);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, path.optimizer), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, path.form), 0);
  if (!path.presolve)
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, path.folding), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  // A simplex member that wins the concurrent run leaves a basic
  // solution only.
  ZLMbooleant interior = 0;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITR, &interior), 0);
  if (path.optimizer != ZLM_OPTIMIZER_CONCURRENT) EXPECT_TRUE(interior);
  const zolmatest::Solution s = zolmatest::fetch(task, p, interior ? ZLM_SOL_ITR : ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(s.prosta, ZLM_PRO_STA_PRIM_AND_DUAL_FEAS);
  const double tol = 1e-6;
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, tol);
  const double scale = 1.0 + std::fabs(c.optimum);
  EXPECT_NEAR(r.pobj, c.optimum, 1e-8 * scale);
  EXPECT_NEAR(r.dobj, c.optimum, 1e-7 * scale);
  const double bscale =
      1.0 + std::max({finitemax(p.blc), finitemax(p.buc), finitemax(p.blx), finitemax(p.bux)});
  EXPECT_LE(r.pviol, tol * bscale);
  EXPECT_LE(r.dviol, tol * (1.0 + finitemax(p.c)));
  if (path.folding == ZLM_FOLDING_MODE_FORCE) {
    ZLMint32t applied = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_FOLDING_APPLIED, &applied), 0);
    EXPECT_EQ(applied, 1);
  }
  if (path.optimizer == ZLM_OPTIMIZER_CONCURRENT) {
    ZLMint32t winner = -1;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER, &winner), 0);
    EXPECT_TRUE(winner == ZLM_OPTIMIZER_INTPNT || winner == ZLM_OPTIMIZER_DUAL_SIMPLEX ||
                winner == ZLM_OPTIMIZER_PRIMAL_SIMPLEX)
        << winner;
    EXPECT_EQ(interior != 0, winner == ZLM_OPTIMIZER_INTPNT);
  }
}

const Instance kInstances[] = {
    {"afiro.mps.gz", -4.6475314286e+02}, {"adlittle.mps.gz", 2.2549496316e+05},
    {"blend.mps.gz", -3.0812149846e+01}, {"sc50a.mps.gz", -6.4575077059e+01},
    {"e226.mps.gz", -11.6389290724},
};

const Path kPaths[] = {
    {"intpnt", ZLM_OPTIMIZER_INTPNT, ZLM_SOLVE_PRIMAL, true},
    {"intpnt_nopresolve", ZLM_OPTIMIZER_INTPNT, ZLM_SOLVE_PRIMAL, false},
    {"free", ZLM_OPTIMIZER_FREE, ZLM_SOLVE_FREE, true},
    {"dual", ZLM_OPTIMIZER_INTPNT, ZLM_SOLVE_DUAL, true},
    {"dual_nopresolve", ZLM_OPTIMIZER_INTPNT, ZLM_SOLVE_DUAL, false},
    {"concurrent", ZLM_OPTIMIZER_CONCURRENT, ZLM_SOLVE_FREE, true},
    {"folded", ZLM_OPTIMIZER_INTPNT, ZLM_SOLVE_PRIMAL, true, ZLM_FOLDING_MODE_FORCE},
};

INSTANTIATE_TEST_SUITE_P(Netlib, LoPaths,
                         ::testing::Combine(::testing::ValuesIn(kInstances),
                                            ::testing::ValuesIn(kPaths)),
                         [](const auto &info) {
                           std::string n = std::string(std::get<0>(info.param).file);
                           n = n.substr(0, n.find('.'));
                           return n + "_" + std::get<1>(info.param).name;
                         });

// The simplex optimizers, the primal-dual simplex included, solve through
// the driver in both solve forms and hand back a basic solution.
TEST_F(LoTask, SimplexPathsSolve)
{
  read("afiro.mps.gz");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  for (ZLMint32t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    for (ZLMint32t opt : {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                          ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX}) {
      SCOPED_TRACE(opt);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      ZLMint32t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      double obj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &obj), 0);
      EXPECT_NEAR(obj, -4.6475314286e+02, 1e-9 * 4.6475314286e+02);
    }
  }
}

// A wide problem whose columns the driver reads from the task in blocks:
// more columns than one block holds, and dense columns enough that a block
// of them would exceed the entry budget and is cut. The interior and the
// basic solution hold on the task's data, and the constraint activities
// written back are A·x as the task's own columns give it.
TEST_F(LoTask, WideProblemIsReadAndWrittenBackBlockByBlock)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coef(1.0, 2.0), cost(1.0, 10.0);
  const int32_t m = 80, dense = 4000, n = 9500;
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  std::vector<double> b(m, 0.0);
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, cost(rng)), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), 0);
    std::vector<ZLMint32t> sub;
    std::vector<double> val;
    if (j < dense) {
      for (int32_t i = 0; i < m; ++i) sub.push_back(i);
    } else {
      sub = {j % m, (j / m + j) % m};
      if (sub[0] == sub[1]) sub.pop_back();
    }
    for (size_t k = 0; k < sub.size(); ++k) {
      val.push_back(coef(rng));
      b[sub[k]] += val.back();  // the point of all ones is feasible
    }
    ASSERT_EQ(ZLM_putacol(task, j, static_cast<ZLMint32t>(sub.size()), sub.data(), val.data()), 0);
  }
  for (int32_t i = 0; i < m; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_FX, b[i], b[i]), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    SCOPED_TRACE(which);
    const zolmatest::Solution s = zolmatest::fetch(task, p, which);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-6 * (1.0 + zolmatest::finitemax(b)));
    EXPECT_LE(r.dviol, 1e-6 * (1.0 + zolmatest::finitemax(p.c)));
    std::vector<double> ax(m, 0.0);
    for (size_t k = 0; k < p.aval.size(); ++k) ax[p.asubi[k]] += p.aval[k] * s.xx[p.asubj[k]];
    for (int32_t i = 0; i < m; ++i)
      ASSERT_NEAR(s.xc[i], ax[i], 1e-9 * (1.0 + std::fabs(ax[i]))) << "row " << i;
    if (which == ZLM_SOL_BAS) {
      std::vector<ZLMint32t> skc(m), skx(n);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
    }
  }
}

// flugpl's relaxation with a feasibility pump's distance rows: the simplex
// leaves a free distance column with zero reduced cost nonbasic at zero.
// The basic solution keeps it superbasic and stays optimal and a basis.
TEST_F(LoTask, FreeColumnLeftNonbasicKeepsTheBasicSolution)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/flugpl_distance.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  const zolmatest::Problem p = zolmatest::gather(task);
  for (ZLMint32t opt :
       {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(opt);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-7);
    EXPECT_LE(r.dviol, 1e-7);
    EXPECT_NEAR(r.pobj, 1.9, 1e-7);
    std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
    ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
    ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
  }
}

// A generated problem of mostly free, nearly duplicate columns whose costs
// agree only to rounding: presolve's duplicate-column reduction answered
// with a ray that, mapped back, worsens the objective (c'd = +5.7e-7 at a
// norm of 8e9). Such a ray certifies nothing: the problem is solved again
// without presolve and the task gets its optimum.
TEST_F(LoTask, RayThatDoesNotHoldOnTheTaskIsSolvedAgain)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/dupcol_noise_ray.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
    SCOPED_TRACE(which);
    const zolmatest::Solution s = zolmatest::fetch(task, p, which);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
    EXPECT_NEAR(r.pobj, -2.4854085489e+06, 1e-6 * 2.4854085489e+06);
  }
}

// A bounded problem whose presolved form holds a direction with A d = 0
// and c'd = -1.6e-10 at |d| = 5e4 beside costs up to 4e2: the simplex
// took it for a ray and the task got a dual infeasibility certificate
// whose objective was rounding (-9e-12 at a norm of 8e4). The direction
// certifies nothing; both simplex optimizers reach the optimum.
// Without presolve, values up to 4e9: the dual simplex hands the problem
// to the primal simplex, whose phase 1 refactored in every iteration on a
// direction that only entries below the pivot tolerance bound and cycled
// for ever; the primal simplex alone circled 300736 iterations in phase 1,
// its steps undone by the fresh points. Each run now ends within 50000.
TEST_F(LoTask, DirectionWithARoundingSlopeIsNoRay)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/rounding_slope_ray.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 50000), 0);
  for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
    for (ZLMint32t opt : {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_DUAL_SIMPLEX}) {
      SCOPED_TRACE(std::to_string(presolve) + " " + std::to_string(opt));
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
      EXPECT_NEAR(r.pobj, -1.1711874188e+07, 1e-6 * 1.1711874188e+07);
    }
}

// A leaf of a mixed-integer search (the integers fixed) whose one row
// mixes entries of 2e6 and 3e-6: at the optimum the row dual is 5e5 and
// the reduced cost of the 2e6 column 1e12. Without presolve, unscaled by
// the simplex's factors 1/√t, that reduced cost came back 1.2e-4 off
// c - aᵀy and the basic solution failed its check on the task; the rerun
// without reductions ended with status unknown, and with the
// fixed columns removed there was no rerun at all: every simplex optimizer
// ended with a numerical problem. The rerun with scales of powers of two
// keeps the optimum and its basis.
// The task's simplex run of opt and presolve: optimal, within 1e-9 of
// the optimum on the task's data, with a basis.
void expectexactoptimum(ZLMtask_t task, const zolmatest::Problem &p, ZLMint32t presolve,
                        ZLMint32t opt, double optimum)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), ZLM_RES_OK);
  EXPECT_EQ(trm, ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-9);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_LE(rel.primal, 1e-9);
  EXPECT_LE(rel.dual, 1e-9);
  EXPECT_NEAR(c.pobj, optimum, 1e-9 * std::fabs(optimum));
  // The dual objective, summed exactly, within what duals rounded to double
  // allow: the reduced cost of 1e12 is 6e-5 from its exact value at best,
  // which x6's bound of -3.5 makes 2e-4 of the objective.
  EXPECT_NEAR(c.dobj, optimum,
              1e-9 * std::fabs(optimum) + std::numeric_limits<double>::epsilon() * c.objterms);
  EXPECT_LE(rel.gap, 1e-9);
  std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-9), "");
}

TEST_F(LoTask, BasisThatFailsItsCheckIsSolvedAgainWithExactScales)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/scaled_leaf_reduced_cost.mps.gz";
  for (bool fixedkept : {true, false}) {
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    if (!fixedkept) {
      // x2 = 2 and x4 = -1 enter the row's right-hand side.
      const ZLMint32t fixed[] = {0, 1, 2, 3, 4};
      const double b = -7000001.000009 - (2.0 - 3.0);
      ASSERT_EQ(ZLM_removevars(task, 5, fixed), 0);
      ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, b, b), 0);
    }
    // The fixed columns add -5·2 - 3·3 + 3·(-1) to the objective.
    const double optimum = fixedkept ? -23.0 : -1.0;
    const zolmatest::Problem p = zolmatest::gather(task);
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
      for (ZLMint32t opt :
           {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
        SCOPED_TRACE(std::string(fixedkept ? "fixed columns, " : "no fixed columns, ") +
                     "presolve " + std::to_string(presolve) + ", optimizer " + std::to_string(opt));
        expectexactoptimum(task, p, presolve, opt, optimum);
      }
  }
}

// A near-fixed column x0 in [2, 2 + 1.6e-11] beside an entry of 9.1e-12
// in an equality: presolve fixes x0 at the middle of its range, which moves
// the row by 1.6e-11, and the row, now a singleton of x1, turns that into
// x1 = -1.2 where -0.5 x1 >= 1.5 asks for x1 <= -3. The infeasibility it
// concludes does not hold on the task, whose optimum x = (2, -3) meets
// every row exactly: each form and optimizer reaches it, and no solution
// claims a certificate.
TEST_F(LoTask, NearFixedColumnBesideATinyEntryKeepsItsOptimum)
{
  const double a = 9.094947017729282e-12, b0 = -4.000000000027285;
  ASSERT_EQ(ZLM_appendcons(task, 2), 0);
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 6.000000011175871), 0);
  ASSERT_EQ(ZLM_putcj(task, 1, -18.999999997127816), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 2.0, 2.000000000016371), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, ZLM_BK_RA, -3.0, 2.0), 0);
  const ZLMint32t sub0[] = {0}, sub1[] = {0, 1};
  const double val0[] = {-2.0}, val1[] = {a, -0.5};
  ASSERT_EQ(ZLM_putacol(task, 0, 1, sub0, val0), 0);
  ASSERT_EQ(ZLM_putacol(task, 1, 2, sub1, val1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, b0, b0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 1.5, 1e30), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  const double optimum = 6.000000011175871 * 2.0 + 18.999999997127816 * 3.0;
  for (ZLMint32t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_DUAL})
    for (ZLMint32t opt : {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                          ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_CONCURRENT}) {
      SCOPED_TRACE("form " + std::to_string(form) + ", optimizer " + std::to_string(opt));
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
        ZLMint32t defined = 0;
        ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
        if (!defined) continue;
        const zolmatest::Solution s = zolmatest::fetch(task, p, which);
        EXPECT_NE(s.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << which;
        EXPECT_NE(s.solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << which;
        if (s.solsta != ZLM_SOL_STA_OPTIMAL) continue;
        const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
        EXPECT_LE(r.pviol, 1e-8) << which;
        EXPECT_NEAR(r.pobj, optimum, 1e-8 * optimum) << which;
      }
      EXPECT_EQ(zolmatest::fetch(task, p, ZLM_SOL_BAS).solsta, ZLM_SOL_STA_OPTIMAL);
    }
}

// A generated LP of 2000 columns with integer data whose rows are mostly
// tight at the start. The primal simplex perturbs the bounds in its
// degenerate phase 2; the fresh points there leave them by rounding, and
// the few phase-1 steps that take the point back took the perturbation
// back too. After the fourth such restore the run perturbs no more, and
// phase 2 pivoted without a step for good (175698 iterations in 200 s,
// short of the optimum). Now optimal in well under 20000.
TEST_F(LoTask, DegeneratePhaseTwoKeepsItsPerturbationThroughPhaseOne)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/degenerate_tight_rows.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 20000), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_NEAR(r.pobj, -1.7939795021e+03, 1e-6 * 1.7939795021e+03);
}

// The simplex optimizers run on a folded problem too: the basis lost in
// unfolding is repaired by the basis identification after unfolding, and
// the task gets an optimal basic solution with a basis.
TEST_F(LoTask, SimplexOnAFoldedProblemRepairsItsBasisAfterUnfolding)
{
  for (const char *file : {"afiro.mps.gz", "sc50a.mps.gz"}) {
    read(file);
    const zolmatest::Problem p = zolmatest::gather(task);
    for (ZLMint32t opt : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX}) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(opt));
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, ZLM_FOLDING_MODE_FORCE), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
      std::vector<ZLMint32t> seen;
      ASSERT_EQ(ZLM_putcallbackfunc(task, keepcode, &seen), 0);
      EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      ASSERT_EQ(ZLM_putcallbackfunc(task, nullptr, nullptr), 0);
      ZLMint32t applied = 0;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_FOLDING_APPLIED, &applied), 0);
      EXPECT_EQ(applied, 1);
      EXPECT_NE(std::find(seen.begin(), seen.end(), ZLM_CALLBACK_BEGIN_UNFOLD_BI), seen.end());
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
      EXPECT_LE(r.pviol, 1e-7);
      EXPECT_LE(r.dviol, 1e-7);
      EXPECT_NEAR(r.pobj, r.dobj, 1e-7 * (1.0 + std::fabs(r.pobj)));
      std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
    }
  }
}

// Elastic problems of the primal repair of small random LPs: the original
// variables turn free, and those that sat only in rows that are free in the
// elastic form are left empty, free and without cost once the presolve
// drops those rows. The problems fold; the basis identification after
// unfolding leaves such a column nonbasic at zero (it can never enter), and
// the mapped basis was refused for it: the task got the optimum with status
// unknown. Every optimizer now hands back an optimal basic solution that is
// a basis, with the empty columns superbasic at zero.
TEST_F(LoTask, EmptyFreeColumnsKeepTheBasisAfterUnfolding)
{
  const struct {
    const char *file;
    double optimum;
  } cases[] = {{"elastic_empty_free_a.mps.gz", 2.125}, {"elastic_empty_free_b.mps.gz", 0.0}};
  const ZLMint32t optimizers[] = {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
                                  ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
                                  ZLM_OPTIMIZER_FREE};
  for (const auto &c : cases) {
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + c.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    const zolmatest::Problem p = zolmatest::gather(task);
    for (ZLMint32t opt : optimizers) {
      SCOPED_TRACE(std::string(c.file) + " " + std::to_string(opt));
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      ZLMint32t applied = 0;
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_FOLDING_APPLIED, &applied), 0);
      EXPECT_EQ(applied, 1);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-8);
      EXPECT_LE(r.pviol, 1e-8);
      EXPECT_LE(r.dviol, 1e-8);
      EXPECT_NEAR(r.pobj, c.optimum, 1e-8);
      EXPECT_NEAR(r.dobj, c.optimum, 1e-8);
      std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
      ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
      ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
      EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
    }
  }
}

// The primal repair of the infeasible LP behind the first of those elastic
// problems, with a simplex as the repair optimizer: the elastic problem's
// optimum came back with status unknown and the repair failed with
// ZLM_RES_ERR_REPAIR_OPTIMIZATION_FAILED. It now finds the least violation,
// and the repaired task is feasible (its own objective is unbounded there:
// it is judged without its costs).
TEST_F(LoTask, PrimalRepairWithASimplexRepairOptimizer)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/repair_infeasible.mps.gz";
  for (ZLMint32t opt :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(opt);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRIMAL_REPAIR_OPTIMIZER, opt), 0);
    ASSERT_EQ(ZLM_primalrepair(task, nullptr, nullptr, nullptr, nullptr), ZLM_RES_OK);
    double penalty = -1.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_PRIMAL_REPAIR_PENALTY_OBJ, &penalty), 0);
    EXPECT_NEAR(penalty, 2.125, 1e-8);
    ZLMint32t n = 0;
    ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
    const std::vector<double> zero(n, 0.0);
    ASSERT_EQ(ZLM_putcslice(task, 0, n, zero.data()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, opt), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-7);
  }
}

// A maximization with ranged, one-sided, equality and free constraints and
// fixed, boxed and free variables gives the same optimum and the same duals
// through its dual as through the plain path.
TEST_F(LoTask, DualPathAgreesWithThePlainPathOnEveryBoundKind)
{
  const ZLMint32t n = 5, m = 4;
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  const double c[n] = {3.0, 2.0, -1.0, 1.5, 4.0};
  const ZLMint32t bkx[n] = {ZLM_BK_RA, ZLM_BK_LO, ZLM_BK_FR, ZLM_BK_FX, ZLM_BK_UP};
  const double blx[n] = {0.0, 1.0, -1e30, 2.0, -1e30}, bux[n] = {4.0, 1e30, 1e30, 2.0, 3.0};
  for (ZLMint32t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, bkx[j], blx[j], bux[j]), 0);
  }
  const double a[m][n] = {{1, 1, 1, 0, 1}, {1, -1, 0, 1, 0}, {0, 1, -1, 0, 2}, {1, 1, 1, 1, 1}};
  const ZLMint32t bkc[m] = {ZLM_BK_RA, ZLM_BK_UP, ZLM_BK_FX, ZLM_BK_FR};
  const double blc[m] = {1.0, -1e30, 1.0, -1e30}, buc[m] = {8.0, 3.0, 1.0, 1e30};
  for (ZLMint32t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, bkc[i], blc[i], buc[i]), 0);
    for (ZLMint32t j = 0; j < n; ++j)
      if (a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, a[i][j]), 0);
  }
  const zolmatest::Problem p = zolmatest::gather(task);
  zolmatest::Solution plain;
  for (ZLMint32t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    for (ZLMint32t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(form * 10 + presolve);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, form), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Solution s = zolmatest::fetch(task, p);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
      EXPECT_LE(r.pviol, 1e-7);
      EXPECT_LE(r.dviol, 1e-7);
      EXPECT_NEAR(r.pobj, r.dobj, 1e-7);
      if (plain.xx.empty()) {
        plain = s;
        continue;
      }
      const zolmatest::Check q = zolmatest::check(p, plain, 1.0, 1e-7);
      EXPECT_NEAR(r.pobj, q.pobj, 1e-7);
      for (ZLMint32t i = 0; i < m; ++i) EXPECT_NEAR(s.y[i], plain.y[i], 1e-6) << i;
    }
  }
}

}  // namespace

namespace {

// A problem with two interchangeable blocks folds to half its size; the
// folded path reaches the optimum of the plain one, and unfolding splits
// the folded values evenly between the members of a cell.
TEST_F(LoTask, SymmetricProblemFoldsToTheSameOptimum)
{
  // min −x0 − 2 x1 − x2 − 2 x3 subject to x0 + 2 x1 ≤ 4, x2 + 2 x3 ≤ 4,
  // x0 + x1 + x2 + x3 ≤ 5, 0 ≤ x ≤ 3: symmetric under swapping (x0, x1)
  // with (x2, x3) together with the first two rows.
  const ZLMint32t n = 4, m = 3;
  ASSERT_EQ(ZLM_appendvars(task, n), 0);
  ASSERT_EQ(ZLM_appendcons(task, m), 0);
  for (ZLMint32t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putcj(task, j, j % 2 ? -2.0 : -1.0), 0);
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 3.0), 0);
  }
  const double a[m][n] = {{1, 2, 0, 0}, {0, 0, 1, 2}, {1, 1, 1, 1}};
  const double bu[m] = {4.0, 4.0, 5.0};
  for (ZLMint32t i = 0; i < m; ++i) {
    ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, bu[i]), 0);
    for (ZLMint32t j = 0; j < n; ++j)
      if (a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, a[i][j]), 0);
  }
  const zolmatest::Problem p = zolmatest::gather(task);
  double plain = 0.0;
  for (ZLMint32t folding : {ZLM_FOLDING_MODE_OFF, ZLM_FOLDING_MODE_FORCE}) {
    SCOPED_TRACE(folding);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, folding), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-7);
    EXPECT_LE(r.dviol, 1e-7);
    if (folding == ZLM_FOLDING_MODE_OFF) {
      plain = r.pobj;
      continue;
    }
    EXPECT_NEAR(r.pobj, plain, 1e-7);
    EXPECT_NEAR(s.xx[0], s.xx[2], 1e-12);
    EXPECT_NEAR(s.xx[1], s.xx[3], 1e-12);
    // Three rows and seven columns (four variables, three slacks) fold to
    // two row cells and four column cells.
    double factor = 0.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_FOLDING_FACTOR, &factor), 0);
    EXPECT_DOUBLE_EQ(factor, 6.0 / 10.0);
  }
}

}  // namespace

namespace {

// Problems with a planted cyclic symmetry (costs, bounds and right-hand
// sides per orbit) fold; the folded interior-point path reaches the optimum of the
// plain one, interior and basic, judged by the checker and the basis check.
TEST_F(LoTask, PlantedSymmetryFoldsToThePlainOptimum)
{
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> coef(0, 4), cost(-5, 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const struct {
    int32_t m0, n0, t;
  } shapes[] = {{2, 3, 4}, {3, 3, 6}, {4, 6, 5}, {5, 4, 8}};
  int32_t folded = 0;
  for (const auto &sh : shapes) {
    SCOPED_TRACE(testing::Message() << sh.m0 << "x" << sh.n0 << " order " << sh.t);
    const zolmatest::CyclicProblem cp = zolmatest::cyclic_problem(
        rng, sh.m0, sh.n0, sh.t, [&] { return unit(rng) < 0.4 ? double(coef(rng)) : 0.0; });
    const int32_t m = cp.m, n = cp.n;
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    for (int32_t j = 0; j < sh.n0; ++j) {
      const double c = cost(rng), u = 1.0 + coef(rng);
      for (int32_t s = 0; s < sh.t; ++s) {
        ASSERT_EQ(ZLM_putcj(task, cp.col[j * sh.t + s], c), 0);
        ASSERT_EQ(ZLM_putvarbound(task, cp.col[j * sh.t + s], ZLM_BK_RA, 0.0, u), 0);
      }
    }
    for (int32_t i = 0; i < sh.m0; ++i) {
      const double b = 2.0 + coef(rng);
      for (int32_t s = 0; s < sh.t; ++s)
        ASSERT_EQ(ZLM_putconbound(task, cp.row[i * sh.t + s], ZLM_BK_UP, -1e30, b), 0);
    }
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = 0; j < n; ++j)
        if (cp.a[i][j] != 0.0) ASSERT_EQ(ZLM_putaij(task, i, j, cp.a[i][j]), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    double plain = 0.0;
    for (ZLMint32t folding : {ZLM_FOLDING_MODE_OFF, ZLM_FOLDING_MODE_FORCE}) {
      SCOPED_TRACE(folding);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, folding), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      for (ZLMint32t whichsol : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
        const zolmatest::Solution s = zolmatest::fetch(task, p, whichsol);
        ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << whichsol;
        const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
        EXPECT_LE(r.pviol, 1e-7) << whichsol;
        EXPECT_LE(r.dviol, 1e-7) << whichsol;
        if (folding == ZLM_FOLDING_MODE_OFF && whichsol == ZLM_SOL_ITR) plain = r.pobj;
        EXPECT_NEAR(r.pobj, plain, 1e-7 * (1.0 + std::fabs(plain))) << whichsol;
        if (whichsol == ZLM_SOL_BAS) {
          std::vector<ZLMint32t> skc(m), skx(n);
          ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
          ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
          EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, 1e-8), "");
        }
      }
      double factor = 1.0;
      ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_FOLDING_FACTOR, &factor), 0);
      if (folding == ZLM_FOLDING_MODE_FORCE) folded += factor < 1.0;
    }
  }
  // The presolve may break the symmetry of one instance or another (it
  // removes what it can), but most keep it.
  EXPECT_GE(folded, 3);
}

}  // namespace

namespace {

// With the solve form free a tall problem (far more rows than columns that
// survive singleton elimination) is solved through its dual and a wide one
// as it stands; both reach the optimum.
TEST_F(LoTask, FreeSolveFormDualizesTallProblemsOnly)
{
  const struct {
    ZLMint32t rows, cols;
    ZLMint32t dual;
  } cases[] = {{40, 3, 1}, {3, 40, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    ASSERT_EQ(ZLM_appendvars(task, c.cols), 0);
    ASSERT_EQ(ZLM_appendcons(task, c.rows), 0);
    for (ZLMint32t j = 0; j < c.cols; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, -1.0 - 0.1 * j), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
    }
    // Every row touches two or three columns, so no singleton is removed.
    for (ZLMint32t i = 0; i < c.rows; ++i) {
      ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, 5.0 + i % 7), 0);
      for (ZLMint32t k = 0; k < 3; ++k)
        ASSERT_EQ(ZLM_putaij(task, i, (i + k * (1 + i % 2)) % c.cols, 1.0 + 0.5 * k), 0);
    }
    for (ZLMint32t j = 0; j < c.cols; ++j) ASSERT_EQ(ZLM_putaij(task, j % c.rows, j, 1.0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_FREE), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    ZLMint32t dual = -1;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
    EXPECT_EQ(dual, c.dual);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    EXPECT_NEAR(r.pobj, r.dobj, 1e-6 * (1.0 + std::fabs(r.pobj)));
  }
}

// Between the two ratios the free solve form decides by the fill of the
// two normal matrices, dense columns and rows set apart first: a few dense
// columns over rows with two boxed singleton columns each (as in fit2p)
// leave A·Aᵀ fuller than Aᵀ·A, so the dual is solved; a band of columns
// over three rows each leaves both alike, and the primal is kept.
TEST_F(LoTask, FreeSolveFormDecidesByFillBetweenTheRatios)
{
  const ZLMint32t m = 60;
  const struct {
    const char *name;
    ZLMint32t dense, singletons, band;
    ZLMint32t dual;
  } cases[] = {{"dense columns", 3, 2, 0, 1}, {"band", 0, 0, 60, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const ZLMint32t n = c.dense + c.singletons * m + c.band;
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    ASSERT_EQ(ZLM_appendcons(task, m), 0);
    for (ZLMint32t j = 0; j < n; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, -1.0 - 0.1 * (j % 9)), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
    }
    for (ZLMint32t i = 0; i < m; ++i) {
      ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, 5.0 + i % 7), 0);
      for (ZLMint32t d = 0; d < c.dense; ++d)
        ASSERT_EQ(ZLM_putaij(task, i, d, 1.0 + 0.1 * ((i + d) % 5)), 0);
      for (ZLMint32t k = 0; k < c.singletons; ++k)
        ASSERT_EQ(ZLM_putaij(task, i, c.dense + c.singletons * i + k, 1.0 + k), 0);
    }
    for (ZLMint32t b = 0; b < c.band; ++b)
      for (ZLMint32t k = 0; k < 3; ++k)
        ASSERT_EQ(ZLM_putaij(task, (b + k) % m, c.dense + c.singletons * m + b, 1.0 + 0.5 * k), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_FREE), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    ZLMint32t dual = -1;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
    EXPECT_EQ(dual, c.dual);
    const zolmatest::Solution s = zolmatest::fetch(task, p);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.dviol, 1e-6);
    EXPECT_NEAR(r.pobj, r.dobj, 1e-6 * (1.0 + std::fabs(r.pobj)));
  }
}

}  // namespace

namespace {

// An infeasible problem made feasible by the primal repair: its elastic
// problem is solved by the linear optimizer, the penalty is the least total
// violation, and the repaired task solves to optimality.
TEST_F(LoTask, PrimalRepairMakesAnInfeasibleProblemFeasible)
{
  // c0: x0 + x1 <= 2, c1: x0 − x1 >= 0, c2: x1 = 3, x >= 0. The cheapest
  // repair moves c2 to x1 = 1 (violation 2).
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_appendcons(task, 3), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  for (ZLMint32t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 0, 1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 1, 1, -1.0), 0);
  ASSERT_EQ(ZLM_putaij(task, 2, 1, 1.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 2.0), 0);
  ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_LO, 0.0, 1e30), 0);
  ASSERT_EQ(ZLM_putconbound(task, 2, ZLM_BK_FX, 3.0, 3.0), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  ZLMint32t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);

  ASSERT_EQ(ZLM_primalrepair(task, nullptr, nullptr, nullptr, nullptr), ZLM_RES_OK);
  double penalty = -1.0;
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_PRIMAL_REPAIR_PENALTY_OBJ, &penalty), 0);
  EXPECT_NEAR(penalty, 2.0, 1e-6);
  ZLMint32t m = 0, n = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 2);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-7);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_LE(r.dviol, 1e-6);
}

}  // namespace

// Which simplex algorithm runs: the dual and primal simplex switch when the
// problem is solved through its dual (unless the switch is off), so that
// the algorithm asked for works on the task's problem; the free simplex
// starts with the dual simplex on the problem in whatever form it is, and
// never switches. Told by the iteration counts of the two algorithms.
TEST_F(LoTask, SimplexAlgorithmBySolveFormAndSwitch)
{
  read("afiro.mps.gz");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  struct Case {
    ZLMint32t optimizer, form, sw;
    bool primal;  // the primal simplex runs, else the dual simplex
  };
  const Case cases[] = {
      {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOLVE_PRIMAL, ZLM_ON, false},
      {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_PRIMAL, ZLM_ON, true},
      {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_ON, true},
      {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_ON, false},
      {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_OFF, false},
      {ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_OFF, true},
      {ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_SOLVE_PRIMAL, ZLM_ON, false},
      {ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_SOLVE_DUAL, ZLM_ON, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "optimizer " << c.optimizer << " form " << c.form << " switch " << c.sw);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SWITCH_OPTIMIZER, c.sw), 0);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    ZLMint32t solsta = -1, piter = -1, diter = -1;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_BAS, &solsta), 0);
    EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
    double obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(task, ZLM_SOL_BAS, &obj), 0);
    EXPECT_NEAR(obj, -4.6475314286e+02, 1e-9 * 4.6475314286e+02);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_PRIMAL_ITER, &piter), 0);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_DUAL_ITER, &diter), 0);
    EXPECT_GT(c.primal ? piter : diter, 0) << "primal " << piter << " dual " << diter;
    EXPECT_EQ(c.primal ? diter : piter, 0) << "primal " << piter << " dual " << diter;
  }
}

// greenbea: the interior point on the presolved problem stops short of the
// optimum (a column that the optimum takes to 3e8 keeps a small dual
// infeasibility), ending undecided with several threads and "optimal" at a
// point 1e-3 off with one. Whatever the thread count, every solution
// handed out as optimal has the published objective, and the basic
// solution from basis identification is optimal.
TEST_F(LoTask, NoInteriorSolutionShortOfTheOptimumIsCalledOptimal)
{
  read("greenbea.mps.gz");
  const double optimum = -72555248.13;
  for (ZLMint32t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, threads), 0);
    // An interior point that ends undecided may report its stall.
    const ZLMrescodee r = ZLM_optimize(task);
    ASSERT_TRUE(r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) << r;
    for (ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      SCOPED_TRACE(which);
      ZLMint32t solsta = -1;
      ASSERT_EQ(ZLM_getsolsta(task, which, &solsta), 0);
      if (which == ZLM_SOL_BAS) EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      if (solsta != ZLM_SOL_STA_OPTIMAL) continue;
      double obj = 0.0;
      ASSERT_EQ(ZLM_getprimalobj(task, which, &obj), 0);
      // The interior point meets a relative gap of 1e-8 between its own
      // objectives; a dual violation of 1e-5 against entries of 3e8 may
      // still move them both some 5e-8 from the optimum.
      const double tol = which == ZLM_SOL_BAS ? 1e-8 : 1e-7;
      EXPECT_NEAR(obj, optimum, tol * std::fabs(optimum));
    }
  }
}

// greenbea on the default path: near μ = 1e-6 an unrefined solve gives a
// direction whose gap residual is off by twenty times its size, and the
// step is undone. Refining the next solves, rather than regularizing the
// factorization by two levels at once, lets the interior point converge;
// with the two levels its dual residual stopped at the regularization's
// error and the run stalled twice (47 and 34 iterations) before basis
// identification. One run is enough: where the BLAS kernels leave the
// presolved run's point a little less accurate, the optimizer's scaled
// test accepted a dual residual of 1.4e-5 on a column whose presolved cost
// is 4104, which failed the driver's check against the task's costs (at
// most about 100) and made it solve again without presolve; the bound
// duals now absorb that residual before postsolve.
TEST_F(LoTask, GreenbeaInteriorPointConvergesOnTheDefaultPath)
{
  read("greenbea.mps.gz");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  std::vector<ZLMint32t> runs;  // iterations per interior-point run
  ASSERT_EQ(ZLM_putcallbackfunc(
                task,
                [](ZLMtask_t, void *h, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                   const ZLMint64t *) -> ZLMint32t {
                  auto &r = *static_cast<std::vector<ZLMint32t> *>(h);
                  if (code == ZLM_CALLBACK_BEGIN_INTPNT) r.push_back(0);
                  if (code == ZLM_CALLBACK_INTPNT && !r.empty()) ++r.back();
                  return 0;
                },
                &runs),
            0);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_OK);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LE(runs[0], 45);
  const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  ASSERT_EQ(itr.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check ci = zolmatest::check(p, itr, 1.0, 1e-6);
  EXPECT_NEAR(ci.pobj, -72555248.13, 1e-7 * 72555248.13);
}

// perold on the default path with two threads: near μ = 1e-7 an inaccurate
// direction is rejected, the regularization is raised, and the next
// factorization fails. Raising the factorization's own pivot
// regularization first keeps the boost level low enough for directions
// that still reduce the dual residual; two more levels instead made every
// step a tiny residual-capped one until the interior point stalled with a
// relative gap of 3e-8.
TEST_F(LoTask, PeroldInteriorPointConvergesOnTheDefaultPath)
{
  read("perold.mps.gz");
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 2), 0);
  zolmatest::expect_interior_optimum(task, 30, -9380.7552782);
}

// perold without presolve: the interior point stalls at a point that the
// scaled problem accepts as near optimal but that misses a row of the
// task's problem by 0.3, so the interior solution loses its status. Basis
// identification still finishes with a verified optimal basis, and that
// basic solution, which passes the checker, keeps its status.
TEST_F(LoTask, AVerifiedBasisKeepsItsStatusBesideASpoiltInteriorPoint)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/perold.mps.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  const ZLMrescodee r = ZLM_optimize(task);
  ASSERT_TRUE(r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) << r;
  const double tol = 1e-6;
  const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  if (itr.solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Check ci = zolmatest::check(p, itr, 1.0, tol);
    EXPECT_LE(ci.pviol, tol * (1.0 + finitemax(p.blc) + finitemax(p.buc)));
  }
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check cb = zolmatest::check(p, bas, 1.0, tol);
  EXPECT_LE(cb.pviol, 1e-8);
  EXPECT_LE(cb.dviol, 1e-8);
  EXPECT_NEAR(cb.pobj, cb.dobj, 1e-8 * std::fabs(cb.pobj));
  EXPECT_NEAR(cb.pobj, -9380.7552782, 1e-8 * 9380.7552782);
}

// The log stream of a task gathered as one text.
void gatherlog(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// The last rows of the interior point's iteration tables in a log, one per
// run of the optimizer: the iteration number and the run's time.
struct loggedrun {
  int iteration = -1;
  double seconds = 0.0;
};
std::vector<loggedrun> loggedruns(const std::string &log)
{
  std::vector<loggedrun> runs;
  size_t at = 0;
  bool table = false;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.rfind("ITE ", 0) == 0) {
      table = true;
      runs.emplace_back();
    } else if (table && !line.empty() && line[0] >= '0' && line[0] <= '9') {
      // The row's first field is the iteration, its last the time.
      std::istringstream fields(line);
      std::string field, last;
      fields >> runs.back().iteration;
      while (fields >> field) last = field;
      runs.back().seconds = std::stod(last);
    } else {
      table = false;
    }
  }
  return runs;
}

// A reduced problem whose interior point stops without a decided status and
// leaves no basic solution (no basis identification asked for) is solved
// once more as it stands; the iteration count and the time of the interior
// point are then those of both runs, as each run's iteration table shows them.
TEST_F(LoTask, InteriorPointIterationsCountEveryRunOfTheSolve)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/degen3.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, ZLM_BI_NEVER), 0);
  // Five iterations are too few for any processor's rounding: the first
  // run stops short on the dual form, the second runs on the primal form.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 5), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  std::string log;
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  EXPECT_EQ(trm, ZLM_RES_TRM_MAX_ITERATIONS);
  const std::vector<loggedrun> runs = loggedruns(log);
  ASSERT_EQ(runs.size(), 2u) << log;
  ZLMint32t iters = -1, dual = -1;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iters), 0);
  EXPECT_EQ(iters, runs[0].iteration + runs[1].iteration) << log;
  // So is its time (the tables print it to the hundredth of a second).
  double seconds = -1.0;
  ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_INTPNT_TIME, &seconds), 0);
  EXPECT_GE(seconds, runs[0].seconds + runs[1].seconds - 0.01) << log;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
  EXPECT_EQ(dual, 0);
  // Stopped short, the point is no optimum.
  const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  EXPECT_NE(itr.solsta, ZLM_SOL_STA_OPTIMAL);
}

// A first run whose interior point stops short but whose basis
// identification leaves a basic solution that holds on the task's problem
// is not repeated: the second run would give that basis again. Whatever the
// interior point did, one run of it, and a verified optimal basis.
TEST_F(LoTask, AHoldingBasisEndsTheSolveAfterOneRun)
{
  struct Case {
    const char *file;
    ZLMint32t threads;
    double optimum;
  };
  for (const Case &c :
       {Case{"perold.mps.gz", 1, -9380.7552782}, Case{"greenbea.mps.gz", 0, -72555248.13}}) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, c.threads), 0);
    ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_TOL_REL_GAP, 1e-4), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    std::vector<ZLMint32t> seen;
    ASSERT_EQ(ZLM_putcallbackfunc(task, keepcode, &seen), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ZLM_CALLBACK_BEGIN_INTPNT), 1);
    const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check cb = zolmatest::check(p, bas, 1.0, 1e-6);
    EXPECT_LE(cb.pviol, 1e-6 * (1.0 + finitemax(p.blc) + finitemax(p.buc) + finitemax(p.blx) +
                                finitemax(p.bux)));
    EXPECT_NEAR(cb.pobj, c.optimum, 1e-8 * std::fabs(c.optimum));
    EXPECT_NEAR(cb.pobj, cb.dobj, 1e-8 * std::fabs(c.optimum));
  }
}

// An infeasible LP whose reduced problem stalls the interior point short of
// a status: the basis identification of that point finds the Farkas
// vector, which holds on the task. That certificate is what a second run
// without presolve would give again (it gave the same after 12 more
// interior iterations), so the solve ends after one run, with the basic
// certificate the checker confirms.
TEST_F(LoTask, AHoldingBasicCertificateEndsTheSolveAfterOneRun)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/ipm_stalled_basic_farkas.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  std::string log;
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
  std::vector<ZLMint32t> seen;
  ASSERT_EQ(ZLM_putcallbackfunc(task, keepcode, &seen), 0);
  ZLMint32t trm = -1;
  ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
  // The interior point's stall is the run's termination.
  EXPECT_TRUE(trm == ZLM_RES_OK || trm == ZLM_RES_TRM_STALL) << trm;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ZLM_CALLBACK_BEGIN_PRESOLVE), 1) << log;
  EXPECT_EQ(log.find("without presolve"), std::string::npos) << log;
  const zolmatest::Solution itr = zolmatest::fetch(task, p, ZLM_SOL_ITR);
  EXPECT_NE(itr.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << log;
  const zolmatest::Check c = zolmatest::check(p, bas, 0.0, 1e-9);
  EXPECT_GT(c.dobj, 0.0);
  EXPECT_LE(c.dviol, 1e-8 * c.dobj);
}

// A problem that the presolve settles by perturbing two bounds (2.9e-8
// in all), whose basic solution mapped back misses the task's gap: the
// simplex makes it anew from its basis without presolve, and it becomes a
// certificate of infeasibility. The interior solution of a settled problem
// is the presolve's point of that basic solution, and takes the new answer
// too, with or without basis identification; it had kept the presolve's
// point with status unknown.
TEST_F(LoTask, SettledInteriorSolutionTakesTheAnswerMadeAnew)
{
  const std::string path =
      std::string(ZOLMA_TEST_DATA_DIR) + "/lp/settled_perturbed_certificate.mps";
  for (const ZLMint32t basis : {ZLM_BI_NEVER, ZLM_BI_ALWAYS}) {
    SCOPED_TRACE(basis);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_INTPNT_BASIS, basis), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution bas = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    const zolmatest::Solution itr = zolmatest::fetch(t, p, ZLM_SOL_ITR);
    ASSERT_EQ(bas.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
    EXPECT_EQ(itr.solsta, bas.solsta);
    EXPECT_EQ(itr.prosta, bas.prosta);
    EXPECT_EQ(itr.y, bas.y);
    EXPECT_EQ(itr.slx, bas.slx);
    EXPECT_EQ(itr.sux, bas.sux);
    const zolmatest::Check c = zolmatest::check(p, itr, 0.0, 1e-9);
    EXPECT_GT(c.dobj, 0.0);
    EXPECT_LE(c.dviol, 1e-8 * c.dobj);
    std::vector<ZLMint32t> skx(p.blx.size());
    ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_ITR, skx.data()), 0);
    EXPECT_EQ(std::count(skx.begin(), skx.end(), ZLM_SK_BAS), 0);
    ZLM_deletetask(&t);
  }
}

// A simplex run on a folded problem: the simplex items are the simplex
// run's, and the clean-up that the basis identification after unfolding
// runs is counted in the unfolding's own items (its two precisions and
// their sum), as the log's report of that identification shows them; the
// plain basis identification's items stay untouched.
TEST_F(LoTask, CleanUpAfterUnfoldingIsCountedInTheUnfoldingItems)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/degen3.mps.gz";
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_PRIMAL_SIMPLEX), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_FOLDING_USE, ZLM_FOLDING_MODE_FORCE), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  std::string log;
  ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  ZLMint32t applied = 0;
  ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_FOLDING_APPLIED, &applied), 0);
  ASSERT_EQ(applied, 1);
  auto liinf = [&](ZLMint32t item) {
    ZLMint64t v = -1;
    EXPECT_EQ(ZLM_getlintinf(task, item, &v), 0);
    return v;
  };
  auto iinf = [&](ZLMint32t item) {
    ZLMint32t v = -1;
    EXPECT_EQ(ZLM_getintinf(task, item, &v), 0);
    return v;
  };
  EXPECT_GT(iinf(ZLM_IINF_SIM_PRIMAL_ITER), 0);
  EXPECT_EQ(liinf(ZLM_LIINF_SIMPLEX_ITER),
            iinf(ZLM_IINF_SIM_PRIMAL_ITER) + iinf(ZLM_IINF_SIM_DUAL_ITER));
  // The report of the identification after unfolding.
  const size_t at = log.find("Basis identification after unfolding");
  ASSERT_NE(at, std::string::npos) << log;
  auto reported = [&](const char *label) -> int64_t {
    const size_t k = log.find(label, at);
    if (k == std::string::npos) return -1;
    const size_t n = log.find("Iterations:", k);
    return n == std::string::npos ? -1 : std::stoll(log.substr(n + 11));
  };
  const int64_t clean64 = reported("Optimizer (64bit)."),
                clean128 = reported("Optimizer (128bit).");
  ASSERT_GE(clean64, 0) << log;
  EXPECT_GT(clean64 + clean128, 0);
  EXPECT_EQ(liinf(ZLM_LIINF_UNFOLD_BI_OPTIMIZER_64BIT_ITER), clean64);
  EXPECT_EQ(liinf(ZLM_LIINF_UNFOLD_BI_OPTIMIZER_128BIT_ITER), clean128);
  EXPECT_EQ(liinf(ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER), clean64 + clean128);
  EXPECT_EQ(liinf(ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER), reported("Primal."));
  EXPECT_EQ(liinf(ZLM_LIINF_UNFOLD_BI_DUAL_ITER), reported("Dual."));
  for (ZLMint32t item : {ZLM_LIINF_BI_PRIMAL_ITER, ZLM_LIINF_BI_DUAL_ITER, ZLM_LIINF_BI_CLEAN_ITER})
    EXPECT_EQ(liinf(item), 0) << item;
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  ASSERT_EQ(bas.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check cb = zolmatest::check(p, bas, 1.0, 1e-7);
  EXPECT_NEAR(cb.pobj, -987.294, 1e-8 * 987.294);
}

// A concurrent run whose interior point ends first without an answer (its
// iteration limit) leaves the simplex members running silent: the first
// member's thread goes on asking the user's callback and one of them takes
// the time and tick limits over, so that a stop of the callback, the time
// or the tick limit still ends them long before they would finish
// (pilot87's dual simplex alone takes thousands of iterations), and the
// run answers with that stop.
TEST_F(LoTask, ConcurrentMembersStopForAllAfterTheFirstMemberEnds)
{
  struct Case {
    const char *name;
    double maxtime, maxticks;  // both 0: a stop of the callback after the interior point
    ZLMrescodee expected;
  };
  for (const Case &c : {Case{"user stop", 0.0, 0.0, ZLM_RES_TRM_USER_CALLBACK},
                        Case{"time limit", 0.3, 0.0, ZLM_RES_TRM_MAX_TIME},
                        Case{"tick limit", 0.0, 2e10, ZLM_RES_TRM_MAX_TICKS}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/pilot87.mps.gz";
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONCURRENT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 3), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 1), 0);
    if (c.maxtime > 0.0)
      ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, c.maxtime), 0);
    if (c.maxticks > 0.0)
      ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TICKS, c.maxticks), 0);
    struct Watch {
      bool stop = false, ended = false;
      std::vector<ZLMint32t> after;  // codes after the interior point's end
    } watch;
    watch.stop = c.maxtime == 0.0 && c.maxticks == 0.0;
    ASSERT_EQ(ZLM_putcallbackfunc(
                  task,
                  [](ZLMtask_t, void *h, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *) -> ZLMint32t {
                    auto *w = static_cast<Watch *>(h);
                    if (w->ended) w->after.push_back(code);
                    if (code == ZLM_CALLBACK_END_INTPNT) w->ended = true;
                    return w->ended && w->stop && code != ZLM_CALLBACK_END_INTPNT ? 1 : 0;
                  },
                  &watch),
              0);
    ZLMint32t trm = -1;
    const double cpu0 = processcpuseconds();
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    const double cpu = processcpuseconds() - cpu0;
    EXPECT_EQ(trm, c.expected);
    ASSERT_TRUE(watch.ended);
    // The callback's stop came from a member, before the run's end.
    if (watch.stop) {
      ASSERT_FALSE(watch.after.empty());
      EXPECT_NE(watch.after.front(), ZLM_CALLBACK_END_CONCURRENT);
    }
    // A member left running would have finished and won; the answer above
    // shows that the stop reached them. The stops of the clock and the
    // callback came soon after the interior point's end: judged by the
    // processor time of all the run's threads, which other load on the
    // machine does not stretch as it does wall time (the run to the end
    // takes 8 to 9 processor seconds, these stops under 1; the sanitizers
    // slow the whole run two to three times, and the stops beside other
    // sanitized test processes were seen at 2.5 to 4.2). The tick limit
    // counts work, which the sanitizers do not slow down, so its processor
    // time tells nothing.
    double seconds = -1.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_CONCURRENT_TIME, &seconds), 0);
    EXPECT_GE(seconds, 0.0);
    if (c.maxticks == 0.0) EXPECT_LT(cpu, kAddressSanitizer ? 8.0 : 4.0);
    // No member won, and the simplex items tell the work the simplex
    // members did until the stop: ticks, the problem's size and iterations
    // (those of one member: all its kinds add up to its total; on a loaded
    // machine a member may be stopped before its first iteration).
    ZLMint32t winner = -1, numcon = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER, &winner), 0);
    for (ZLMint32t member :
         {ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      EXPECT_NE(winner, member);
    ZLMint64t iterations = -1;
    ZLMint32t primal = -1, dual = -1;
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_SIMPLEX_ITER, &iterations), 0);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_PRIMAL_ITER, &primal), 0);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_DUAL_ITER, &dual), 0);
    EXPECT_EQ(iterations, int64_t{primal} + dual);
    double ticks = 0.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_OPTIMIZER_TICKS, &ticks), 0);
    EXPECT_GT(ticks, 0.0);
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_SIM_NUMCON, &numcon), 0);
    EXPECT_GT(numcon, 0);
  }
}

// The iteration items of the basis identification after an interior-point
// run are those its report in the log gives (the primal and dual phases and
// the clean-up), also after the problem's dual form and when the chain runs
// twice: then each item counts both identifications. degen3's interior point
// stops after five iterations, and a clean-up of at most one iteration per
// identification leaves no basis that holds: the problem is solved once
// more as it stands, with a second identification.
TEST_F(LoTask, BasisIdentificationItemsCountEveryIdentificationOfTheSolve)
{
  struct Case {
    const char *file;
    ZLMint32t form, maxiter, bimax;
    size_t runs;
  };
  for (const Case &c : {Case{"25fv47.mps.gz", ZLM_SOLVE_FREE, 0, -1, 1},
                        Case{"25fv47.mps.gz", ZLM_SOLVE_DUAL, 0, -1, 1},
                        Case{"degen3.mps.gz", ZLM_SOLVE_DUAL, 5, 1, 2}}) {
    SCOPED_TRACE(std::string(c.file) + (c.form == ZLM_SOLVE_DUAL ? " dual" : ""));
    TearDown();
    SetUp();
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/netlib/" + c.file;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, c.form), 0);
    if (c.maxiter > 0)
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, c.maxiter), 0);
    if (c.bimax >= 0) ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_BI_MAX_ITERATIONS, c.bimax), 0);
    std::string log;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    ASSERT_EQ(loggedruns(log).size(), c.runs) << log;
    // The sums of each identification's report: its phases and the clean-up
    // in both precisions.
    int64_t primal = 0, dual = 0, clean = 0;
    size_t reports = 0;
    const std::string begin = "Basis identification started.";
    for (size_t at = log.find(begin); at != std::string::npos; at = log.find(begin, at + 1)) {
      const size_t end = log.find("Basis identification terminated.", at);
      ASSERT_NE(end, std::string::npos) << log;
      const std::string report = log.substr(at, end - at);
      auto reported = [&](const char *label) -> int64_t {
        const size_t k = report.find(label);
        const size_t n = k == std::string::npos ? k : report.find("Iterations:", k);
        EXPECT_NE(n, std::string::npos) << label << report;
        return n == std::string::npos ? 0 : std::stoll(report.substr(n + 11));
      };
      primal += reported("Primal.  ");
      dual += reported("Dual.  ");
      clean += reported("Optimizer (64bit).") + reported("Optimizer (128bit).");
      ++reports;
    }
    EXPECT_EQ(reports, c.runs) << log;
    auto liinf = [&](ZLMint32t item) {
      ZLMint64t v = -1;
      EXPECT_EQ(ZLM_getlintinf(task, item, &v), 0);
      return v;
    };
    EXPECT_GT(primal + dual, 0);
    EXPECT_EQ(liinf(ZLM_LIINF_BI_PRIMAL_ITER), primal);
    EXPECT_EQ(liinf(ZLM_LIINF_BI_DUAL_ITER), dual);
    EXPECT_EQ(liinf(ZLM_LIINF_BI_CLEAN_ITER), clean);
    // The identification of these solves is the plain one: the kinds after
    // unfolding and undualizing count nothing.
    for (ZLMint32t item :
         {ZLM_LIINF_UNFOLD_BI_PRIMAL_ITER, ZLM_LIINF_UNFOLD_BI_DUAL_ITER,
          ZLM_LIINF_UNFOLD_BI_OPTIMIZER_ITER, ZLM_LIINF_UNDUALIZE_BI_PRIMAL_ITER,
          ZLM_LIINF_UNDUALIZE_BI_DUAL_ITER, ZLM_LIINF_UNDUALIZE_BI_OPTIMIZE_64BIT_ITER})
      EXPECT_EQ(liinf(item), 0) << item;
  }
}

// The rows of a log's concurrent tick table: each member's name and work in
// ticks, to the table's unit (the unit's size is returned in *unit).
std::vector<std::pair<std::string, double>> tickrows(const std::string &log, double *unit)
{
  std::vector<std::pair<std::string, double>> rows;
  const size_t at = log.find("Concurrent optimizer summary\n");
  if (at == std::string::npos) return rows;
  std::istringstream in(log.substr(at));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  *unit = line.find("Ticks(K)") != std::string::npos   ? 1e3
          : line.find("Ticks(M)") != std::string::npos ? 1e6
          : line.find("Ticks(G)") != std::string::npos ? 1e9
                                                       : 1.0;
  for (const char *name : {"interior-point", "dual simplex", "primal simplex"}) {
    if (!std::getline(in, line) || line.find(std::string("  ") + name) != 0) break;
    std::istringstream fields(line.substr(2 + std::string(name).size()));
    double seconds = 0.0, ticks = -1.0;
    fields >> seconds >> ticks;
    rows.emplace_back(name, ticks);
  }
  return rows;
}

// Every member of a concurrent run writes the task's items of its kind as
// it ends, so that a member that loses still leaves its figures. In the
// deterministic setting e226's dual simplex wins and perold's interior
// point. The interior point's items are its own run's, as its iteration
// table shows, whoever won; the simplex items are those of one simplex
// member (all its kinds of iterations add up to its total, its ticks are a
// row of the run's tick table): the winner's when a simplex member won, and
// the figures of a losing one, not zeros, when the interior point did.
TEST_F(LoTask, ConcurrentLosersLeaveTheirItems)
{
  struct Case {
    const char *file;
    ZLMint32t winner;
  };
  for (const Case &c : {Case{"e226.mps.gz", ZLM_OPTIMIZER_DUAL_SIMPLEX},
                        Case{"perold.mps.gz", ZLM_OPTIMIZER_INTPNT}}) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    read(c.file);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONCURRENT), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 3), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_CONCURRENT_DETERMINISTIC, 1), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG_CONCURRENT, 2), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
    std::string log;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    auto iinf = [&](ZLMint32t item) {
      ZLMint32t v = -1;
      EXPECT_EQ(ZLM_getintinf(task, item, &v), 0);
      return v;
    };
    ASSERT_EQ(iinf(ZLM_IINF_CONCURRENT_WINNING_OPTIMIZER), c.winner) << log;
    // The interior point's figures.
    const std::vector<loggedrun> runs = loggedruns(log);
    ASSERT_EQ(runs.size(), 1u) << log;
    EXPECT_GT(runs[0].iteration, 0) << log;
    EXPECT_EQ(iinf(ZLM_IINF_INTPNT_ITER), runs[0].iteration) << log;
    EXPECT_EQ(iinf(ZLM_IINF_INTPNT_SOLVE_DUAL), 0);
    // The simplex figures: one member's.
    ZLMint64t iterations = -1;
    ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_SIMPLEX_ITER, &iterations), 0);
    EXPECT_GT(iterations, 0);
    EXPECT_EQ(iterations, int64_t{iinf(ZLM_IINF_SIM_PRIMAL_ITER)} + iinf(ZLM_IINF_SIM_DUAL_ITER));
    EXPECT_GT(iinf(ZLM_IINF_SIM_NUMCON), 0);
    double ticks = -1.0, seconds = -1.0;
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_OPTIMIZER_TICKS, &ticks), 0);
    ASSERT_EQ(ZLM_getdouinf(task, ZLM_DINF_SIM_TIME, &seconds), 0);
    EXPECT_GT(seconds, 0.0);
    double unit = 0.0;
    const auto rows = tickrows(log, &unit);
    ASSERT_EQ(rows.size(), 3u) << log;
    // The table floors each member's work to its unit.
    const auto matches = [&](size_t k) {
      return rows[k].second * unit <= ticks && ticks < (rows[k].second + 1.0) * unit;
    };
    if (c.winner == ZLM_OPTIMIZER_DUAL_SIMPLEX)
      EXPECT_TRUE(matches(1)) << ticks << "\n" << log;
    else
      EXPECT_TRUE(matches(1) || matches(2)) << ticks << "\n" << log;
  }
}

namespace {

// Reads one of the simng folder's MPS files into task, in free format.
void readsimng(ZLMtask_t task, const char *file)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/simng/" + file;
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_FREE), 0);
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0) << path;
}

}  // namespace

// Without presolve and in the primal form the optimizer's problem is the
// task's as it stands, less its fixed columns, which a run without
// reductions leaves out alike: an answer refused on the task is not solved
// again as the same problem. A simplex run hands the problem to the other
// simplex at once; an interior point keeps its refused answer. Both
// problems are infeasible by a hair no certificate proves
// (pinned_wide_row_digits: -240000 x1 - 4 x9 = -240000.0000072 with x1
// fixed beside -240000 x9 = 0, 7.2e-6 in all; pinned_fixed_carry_rows:
// rows of 6770, 143 and 240000 on fixed or near-fixed columns, 2e-7 in
// all). Each run was made twice, with "solving the problem again without
// presolve" in the log.
TEST_F(LoTask, RefusedAnswerWithoutPresolveIsNotSolvedAgainAsItWas)
{
  struct Case {
    const char *file;
    ZLMint32t optimizer;
    ZLMint32t begin;  // the callback code that starts one optimizer run
    long runs;
  };
  const Case cases[] = {
      {"pinned_wide_row_digits.mps", ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_CALLBACK_BEGIN_SIMPLEX, 2},
      {"pinned_wide_row_digits.mps", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_CALLBACK_BEGIN_SIMPLEX, 2},
      {"pinned_fixed_carry_rows.mps", ZLM_OPTIMIZER_INTPNT, ZLM_CALLBACK_BEGIN_INTPNT, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " optimizer " + std::to_string(c.optimizer));
    TearDown();
    SetUp();
    readsimng(task, c.file);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, c.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
    std::string log;
    ASSERT_EQ(ZLM_linkfunctotaskstream(task, ZLM_STREAM_LOG, &log, gatherlog), 0);
    std::vector<ZLMint32t> seen;
    ASSERT_EQ(ZLM_putcallbackfunc(task, keepcode, &seen), 0);
    ZLMint32t trm = -1;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    EXPECT_EQ(log.find("solving the problem again without presolve"), std::string::npos) << log;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c.begin), c.runs) << log;
  }
}

// A basis that the simplex left without a status after a numerical problem
// and that meets the basis tolerances on the task is written as optimal;
// the run then ends with no termination code beside it. Unscaled, every
// simplex, presolve on and off, ends so on pinned_wide_row_digits at the
// optimum -95.5 of its rows as written (the hair of 7.2e-6 in the wide row
// lies within its tolerance); the optimum came with
// ZLM_RES_TRM_NUMERICAL_PROBLEM.
TEST_F(LoTask, UndecidedBasisMadeOptimalEndsWithoutATerminationCode)
{
  for (const ZLMint32t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
    for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                   std::to_string(presolve));
      TearDown();
      SetUp();
      readsimng(task, "pinned_wide_row_digits.mps");
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_NONE), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
      const zolmatest::Problem p = zolmatest::gather(task);
      ZLMint32t trm = -1;
      ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
      const zolmatest::Solution s = zolmatest::fetch(task, p, ZLM_SOL_BAS);
      ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      EXPECT_EQ(trm, ZLM_RES_OK);
      const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
      const zolmatest::Relative rel = zolmatest::relative(p, c);
      EXPECT_LE(std::fmax(rel.primal, std::fmax(rel.dual, rel.gap)), 1e-6);
      EXPECT_NEAR(c.pobj, -95.5, 1e-6 * 95.5);
    }
}

// LPs whose every column is fixed, or that have none, leave the interior
// point without columns: its rows read 0 = b. Without presolve, with basis
// identification and without, each ends on its answer judged by the
// checker. 0 = 0 (no variables, and 2 x0 = 4 with x0 fixed at 2) came back
// with y = NaN from the iterations over an empty normal matrix, and the
// driver stopped on a fatal error; 0 = 1e-9 and 0 = 1 are infeasible, and
// the identification that found no basic certificate for 0 = 1e-9 was
// taken for a basic solution without rows, which stopped the postsolve on
// a failed assertion.
TEST_F(LoTask, InteriorPointWithoutColumnsAnswersItsRows)
{
  const struct {
    const char *name;
    ZLMint32t numvar;
    double b;  // the constraint is fixed at b
    double a;  // its entry on x0, which is fixed at 2 with cost -4
    ZLMint32t solsta;
    double optimum;
  } cases[] = {{"no variables, 0 = 0", 0, 0.0, 0.0, ZLM_SOL_STA_OPTIMAL, 0.0},
               {"fixed column, 2 x0 = 4", 1, 4.0, 2.0, ZLM_SOL_STA_OPTIMAL, -8.0},
               {"no variables, 0 = 1e-9", 0, 1e-9, 0.0, ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
               {"fixed column, 2 x0 = 5", 1, 5.0, 2.0, ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0},
               {"no variables, 0 = 1", 0, 1.0, 0.0, ZLM_SOL_STA_PRIM_INFEAS_CER, 0.0}};
  for (const auto &c : cases)
    for (const ZLMint32t basis : {ZLM_BI_ALWAYS, ZLM_BI_NEVER}) {
      SCOPED_TRACE(std::string(c.name) + (basis == ZLM_BI_NEVER ? ", no basis" : ", basis"));
      TearDown();
      SetUp();
      ASSERT_EQ(ZLM_appendcons(task, 1), 0);
      ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_FX, c.b, c.b), 0);
      ASSERT_EQ(ZLM_appendvars(task, c.numvar), 0);
      if (c.numvar > 0) {
        ASSERT_EQ(ZLM_putaij(task, 0, 0, c.a), 0);
        ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
        ASSERT_EQ(ZLM_putcj(task, 0, -4.0), 0);
      }
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_BASIS, basis), 0);
      ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
      const zolmatest::Problem p = zolmatest::gather(task);
      for (const ZLMint32t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
        ZLMbooleant defined = 0;
        ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
        // The identification gives an optimum its basic solution.
        if (which == ZLM_SOL_BAS && basis == ZLM_BI_ALWAYS && c.solsta == ZLM_SOL_STA_OPTIMAL)
          EXPECT_TRUE(defined);
        if (!defined) continue;
        SCOPED_TRACE(which == ZLM_SOL_ITR ? "interior" : "basic");
        const zolmatest::Solution s = zolmatest::fetch(task, p, which);
        ASSERT_EQ(s.solsta, c.solsta);
        const bool optimal = c.solsta == ZLM_SOL_STA_OPTIMAL;
        const zolmatest::Check r = zolmatest::check(p, s, optimal ? 1.0 : 0.0, 1e-8);
        if (optimal) {
          EXPECT_LE(r.pviol, 1e-8);
          EXPECT_LE(r.dviol, 1e-8);
          EXPECT_NEAR(r.pobj, c.optimum, 1e-8);
          EXPECT_NEAR(r.dobj, c.optimum, 1e-8);
        } else {
          EXPECT_GT(r.dobj, 0.0);
          EXPECT_LE(r.dviol, 1e-8 * r.dobj);
        }
      }
    }
}
