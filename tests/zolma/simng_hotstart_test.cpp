// The hot-started simplex driver: a linear task with a basic solution is
// solved again from it. Its own steps are judged here: the optimizer check,
// the certificate for crossed bounds, the choice between the presolve path
// (the simplex run announced to the callback) and the direct path, and the
// basic solution a hot start keeps.
#include "task_fixture.h"

#include "common/checker.h"

#include "zolma/drivers/zolmaopt_drivers.h"
#include "zolma/drivers/zolmasimng.h"
#include "zolma/zolmainfo_private.h"
#include "zolma/zolmasol.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

class HotSimplex : public TaskTest {
protected:
  // min -x0 - 2 x1 - 3 x2  s.t.  x0 + x1 + x2 <= 4,  x0 + 3 x2 <= 6,
  // x1 + x2 <= 3,  0 <= x <= 10 (optimum -26/3 at (1, 4/3, 5/3)), solved
  // cold once by the dual simplex so that the task holds a basic solution.
  void SetUp() override
  {
    TaskTest::SetUp();
    ASSERT_EQ(ZLM_appendvars(task, 3), 0);
    ASSERT_EQ(ZLM_appendcons(task, 3), 0);
    const double c[3] = {-1.0, -2.0, -3.0};
    for (int j = 0; j < 3; ++j) {
      ASSERT_EQ(ZLM_putcj(task, j, c[j]), 0);
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
    }
    const int sub[7] = {0, 1, 0, 2, 0, 1, 2};
    const int col[7] = {0, 0, 1, 1, 2, 2, 2};
    const double val[7] = {1.0, 1.0, 1.0, 1.0, 1.0, 3.0, 1.0};
    for (int k = 0; k < 7; ++k) ASSERT_EQ(ZLM_putaij(task, sub[k], col[k], val[k]), 0);
    const double ub[3] = {4.0, 6.0, 3.0};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, ub[i]), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
    ASSERT_GT(iterations(), 0);
  }
  int32_t solsta() const { return zolmasol_getsolsta(task, ZLM_SOL_BAS); }
  int32_t iterations() const
  {
    return task->iinf[ZLM_IINF_SIM_PRIMAL_ITER] + task->iinf[ZLM_IINF_SIM_DUAL_ITER];
  }
  std::vector<double> get(double *(*f)(const zlmtaskt *, int32_t), int32_t n) const
  {
    const double *v = f(task, ZLM_SOL_BAS);
    return std::vector<double>(v, v + n);
  }
  std::vector<int32_t> codes;
};

ZLMint32t recordcodes(ZLMtask_t, void *handle, ZLMint32t code, const double *, const ZLMint32t *,
                      const int64_t *)
{
  static_cast<std::vector<int32_t> *>(handle)->push_back(code);
  return 0;
}

bool seen(const std::vector<int32_t> &codes, int32_t code)
{
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A task made in env from tests/data/lp/FILE, set to run the optimizer
// with the presolve mode given.
void readlp(ZLMenv_t env, const std::string &file, ZLMint32t optimizer, ZLMint32t presolve,
            ZLMtask_t *t)
{
  ASSERT_EQ(ZLM_maketask(env, 0, 0, t), 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/" + file;
  ASSERT_EQ(ZLM_readdata(*t, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(*t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
  ASSERT_EQ(ZLM_putintparam(*t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
}

// The task solved with its costs moved by up to 5%, then hot-started with
// its own costs again.
void hotafterperturbedcosts(ZLMtask_t t, const zolmatest::Problem &p)
{
  ZLMrescodee trm = ZLM_RES_OK;
  for (ZLMint32t j = 0; j < p.numvar; ++j)
    ASSERT_EQ(ZLM_putcj(t, j, p.c[j] * (1.0 + 0.05 * std::sin(1.0 + j))), 0);
  ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
  for (ZLMint32t j = 0; j < p.numvar; ++j) ASSERT_EQ(ZLM_putcj(t, j, p.c[j]), 0);
  ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
}

// A Farkas vector proves infeasibility on the task: its objective over the
// bounds exceeds what its dual residual can move over the farthest bound.
void expect_farkas_holds(const zolmatest::Problem &p, const zolmatest::Solution &sol)
{
  const zolmatest::Check c = zolmatest::check(p, sol, 0.0, 1e-6);
  const double dobj = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -c.dobj : c.dobj;
  const double reach = std::max({zolmatest::finitemax(p.blc), zolmatest::finitemax(p.buc),
                                 zolmatest::finitemax(p.blx), zolmatest::finitemax(p.bux)});
  EXPECT_GT(dobj, c.dviol * reach) << "dual residual " << c.dviol;
}

// With presolve on, the hot start runs the presolve path, which frames the
// simplex run with BEGIN_SIMPLEX / END_SIMPLEX and keeps its status, as
// the simplex run of the cold linear driver does; the direct path
// (presolve off) does neither.
TEST_F(HotSimplex, PresolvePathAnnouncesTheSimplexRunTheDirectPathDoesNot)
{
  ASSERT_EQ(ZLM_putcallbackfunc(task, recordcodes, &codes), 0);
  struct Case {
    const char *name;
    int32_t presolve, hotstart;
    bool announced;
  };
  const Case cases[] = {
      {"presolve path", ZLM_PRESOLVE_MODE_FREE, ZLM_SIM_HOTSTART_FREE, true},
      {"direct path", ZLM_PRESOLVE_MODE_OFF, ZLM_SIM_HOTSTART_FREE, false},
      {"cold linear driver", ZLM_PRESOLVE_MODE_FREE, ZLM_SIM_HOTSTART_NONE, true},
  };
  for (const Case &c : cases) {
    codes.clear();
    task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS] = -1;
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, c.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, c.hotstart), 0);
    ASSERT_EQ(ZLM_optimize(task), 0) << c.name;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << c.name;
    EXPECT_EQ(seen(codes, ZLM_CALLBACK_BEGIN_SIMPLEX), c.announced) << c.name;
    EXPECT_EQ(seen(codes, ZLM_CALLBACK_END_SIMPLEX), c.announced) << c.name;
    EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS],
              c.announced ? ZLM_SOL_STA_OPTIMAL : -1)
        << c.name;
    if (c.hotstart != ZLM_SIM_HOTSTART_NONE) EXPECT_EQ(iterations(), 0) << c.name;
  }
}

// Removing the unused solutions keeps the basic solution a hot start
// starts from: the optimal basis is taken again without an iteration.
TEST_F(HotSimplex, RemovingUnusedSolutionsKeepsTheStart)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, 1), 0);
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_EQ(iterations(), 0) << presolve;
  }
}

// A maximization hot start: the task's objective is unchanged afterwards
// and the duals are the maximization's, as a cold run gives them.
TEST_F(HotSimplex, MaximizationKeepsTheObjectiveAndTheDualSigns)
{
  for (int j = 0; j < 3; ++j) {
    double cj = 0.0;
    ASSERT_EQ(ZLM_getcj(task, j, &cj), 0);
    ASSERT_EQ(ZLM_putcj(task, j, -cj), 0);
  }
  ASSERT_EQ(ZLM_putcfix(task, 2.5), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_NONE), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
  const std::vector<double> y = get(zolmasol_gety, 3), sux = get(zolmasol_getsux, 3);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_FREE), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  ASSERT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(iterations(), 0);
  const std::vector<double> yhot = get(zolmasol_gety, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(yhot[i], y[i], 1e-9) << i;
    EXPECT_GE(yhot[i], -1e-9) << i;  // a maximization's <= row has y >= 0
  }
  EXPECT_EQ(get(zolmasol_getsux, 3), sux);
  const double c[3] = {1.0, 2.0, 3.0};
  for (int j = 0; j < 3; ++j) {
    double cj = 0.0;
    ASSERT_EQ(ZLM_getcj(task, j, &cj), 0);
    EXPECT_EQ(cj, c[j]);
  }
  double cfix = 0.0;
  ASSERT_EQ(ZLM_getcfix(task, &cfix), 0);
  EXPECT_EQ(cfix, 2.5);
}

// A fixed or ranged item whose lower bound exceeds its upper bound by more
// than the basis tolerance: no run, the basic solution is the certificate,
// on the first crossing constraint when there is one.
TEST_F(HotSimplex, CrossedBoundsGiveACertificateWithoutARun)
{
  double tol = 0.0;
  ASSERT_EQ(ZLM_getdouparam(task, ZLM_DPAR_BASIS_TOL_X, &tol), 0);
  ASSERT_EQ(ZLM_putcallbackfunc(task, recordcodes, &codes), 0);
  struct Case {
    const char *name;
    int con, var;  // crossing items (-1 none)
    int onrow;     // the certificate's row (-1: on the variable)
  };
  const Case cases[] = {
      {"constraint", 1, -1, 1},
      {"variable", -1, 2, -1},
      {"both: the constraint wins", 2, 0, 2},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_HOTSTART, ZLM_SIM_HOTSTART_FREE), 0);
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(ZLM_putconbound(task, i, i == c.con ? ZLM_BK_RA : ZLM_BK_UP,
                                i == c.con ? 1.0 + 2 * tol : -1e30, 1.0),
                0);
    for (int j = 0; j < 3; ++j)
      ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, j == c.var ? 5.0 + 2 * tol : 0.0,
                                j == c.var ? 5.0 : 10.0),
                0);
    codes.clear();
    ASSERT_EQ(ZLM_optimize(task), 0) << c.name;
    EXPECT_FALSE(seen(codes, ZLM_CALLBACK_BEGIN_SIMPLEX)) << c.name << ": the engine ran";
    EXPECT_EQ(zolmasol_getprosta(task, ZLM_SOL_BAS), ZLM_PRO_STA_PRIM_INFEAS) << c.name;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_PRIM_INFEAS_CER) << c.name;
    const std::vector<double> slc = get(zolmasol_getslc, 3), suc = get(zolmasol_getsuc, 3),
                              slx = get(zolmasol_getslx, 3), sux = get(zolmasol_getsux, 3),
                              y = get(zolmasol_gety, 3), xx = get(zolmasol_getxx, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(slc[i], i == c.onrow ? 1.0 : 0.0) << c.name << " row " << i;
      EXPECT_EQ(suc[i], i == c.onrow ? 1.0 : 0.0) << c.name << " row " << i;
      EXPECT_EQ(y[i], 0.0);
      EXPECT_EQ(zolmasol_getskc(task, ZLM_SOL_BAS)[i], ZLM_SK_BAS);
    }
    for (int j = 0; j < 3; ++j) {
      const bool on = c.onrow < 0 && j == c.var;
      EXPECT_EQ(slx[j], on ? 1.0 : 0.0) << c.name << " column " << j;
      EXPECT_EQ(sux[j], on ? 1.0 : 0.0) << c.name << " column " << j;
      EXPECT_EQ(xx[j], 0.0);
      EXPECT_EQ(zolmasol_getskx(task, ZLM_SOL_BAS)[j], ZLM_SK_LOW);
    }
  }
  // Within the tolerance the bounds do not cross: the engine runs.
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
  for (int i = 1; i < 3; ++i) ASSERT_EQ(ZLM_putconbound(task, i, ZLM_BK_UP, -1e30, 3.0), 0);
  for (int j = 0; j < 3; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, 0.0, 10.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 0.5 + tol / 2, 0.5), 0);
  // The hot start (from the certificate) and the direct path keep the
  // bounds as they are; both solve, within the tolerance of x0's bounds.
  // Presolve decides this small problem by itself, so neither path
  // announces a simplex run.
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF}) {
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    codes.clear();
    ASSERT_EQ(ZLM_optimize(task), 0) << lastresponse(task).message;
    EXPECT_FALSE(seen(codes, ZLM_CALLBACK_BEGIN_SIMPLEX)) << presolve;
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_NEAR(zolmasol_getxx(task, ZLM_SOL_BAS)[0], 0.5, tol) << presolve;
  }
}

// An optimizer the driver does not take is refused before anything
// changes: the solutions stay, whatever REMOVE_UNUSED_SOLUTIONS says.
TEST_F(HotSimplex, InvalidOptimizerChangesNothing)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_REMOVE_UNUSED_SOLUTIONS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_INTPNT), 0);
  const std::vector<double> xx = get(zolmasol_getxx, 3);
  EXPECT_EQ(zolmasimng_optimize(task), ZLM_RES_ERR_INV_OPTIMIZER);
  EXPECT_EQ(lastresponse(task).code, ZLM_RES_ERR_INV_OPTIMIZER);
  EXPECT_TRUE(zolmasol_isdefined(task, ZLM_SOL_BAS));
  EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
  EXPECT_EQ(get(zolmasol_getxx, 3), xx);
}

// Solution refinement is announced after an optimal run; the solution
// stays optimal.
TEST_F(HotSimplex, RefinementIsAnnouncedAfterAnOptimalRun)
{
  Sink sink;
  link(ZLM_STREAM_MSG, sink);
  for (int32_t refine : {0, 1}) {
    sink.pieces.clear();
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SOLUTION_REFINEMENT, refine), 0);
    ASSERT_EQ(ZLM_optimize(task), 0);
    EXPECT_EQ(solsta(), ZLM_SOL_STA_OPTIMAL);
    EXPECT_EQ(sink.all().find("Simplex solution refinement started.\n") != std::string::npos,
              refine == 1);
  }
}

// A near unbounded, badly scaled problem whose stored basis sends the
// double-double dual simplex to a point that its scaled tests call optimal
// at -1.05e17, 4e6 off a row of the task (the problem's optimum is -9.1e10;
// within the tolerances its rays descend). An answer that misses the task's
// rows is not optimal, whether the presolve ran or not. With the precision
// boost the task is solved from the start, which finds the ray; without
// it the hot start finds the ray as well, its factors held to pivots above
// the rounding of the problem's doubles (it stopped undecided when they
// took such rounding for pivots).
TEST_F(TaskTest, HotOptimumIsJudgedOnTheTasksData)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/hotstart/nearunbounded_hot.task.gz";
  for (auto [presolve, boost] : {std::pair{ZLM_PRESOLVE_MODE_OFF, 1},
                                 {ZLM_PRESOLVE_MODE_OFF, 0},
                                 {ZLM_PRESOLVE_MODE_ON, 1},
                                 {ZLM_PRESOLVE_MODE_ON, 0}}) {
    SCOPED_TRACE(testing::Message() << "presolve " << presolve << " boost " << boost);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION_BOOST, boost), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    ZLMint32t sta = ZLM_SOL_STA_UNKNOWN;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &sta), 0);
    ZLMint32t m = 0, n = 0;
    ASSERT_EQ(ZLM_getnumcon(t, &m), 0);
    ASSERT_EQ(ZLM_getnumvar(t, &n), 0);
    double bmax = 0.0;
    const auto size = [&](ZLMint32t bk, double bl, double bu) {
      if (bk != ZLM_BK_FR && bk != ZLM_BK_UP) bmax = std::max(bmax, std::fabs(bl));
      if (bk != ZLM_BK_FR && bk != ZLM_BK_LO) bmax = std::max(bmax, std::fabs(bu));
    };
    for (ZLMint32t i = 0; i < m; ++i) {
      ZLMint32t bk;
      double bl, bu;
      ASSERT_EQ(ZLM_getconbound(t, i, &bk, &bl, &bu), 0);
      size(bk, bl, bu);
    }
    for (ZLMint32t j = 0; j < n; ++j) {
      ZLMint32t bk;
      double bl, bu;
      ASSERT_EQ(ZLM_getvarbound(t, j, &bk, &bl, &bu), 0);
      size(bk, bl, bu);
    }
    double pobj, pcon, pvar, pbar, pcone, pitg, dobj, dcon, dvar, dbar, dcone;
    ASSERT_EQ(ZLM_getsolutioninfo(t, ZLM_SOL_BAS, &pobj, &pcon, &pvar, &pbar, &pcone, &pitg, &dobj,
                                  &dcon, &dvar, &dbar, &dcone),
              0);
    EXPECT_EQ(sta, ZLM_SOL_STA_DUAL_INFEAS_CER);
    EXPECT_EQ(trm, ZLM_RES_OK);
    EXPECT_LT(pobj, 0.0);
    EXPECT_LE(std::max(pcon, pvar), 1e-9);
    // Whatever the status, an optimum meets the rows and bounds.
    if (sta == ZLM_SOL_STA_OPTIMAL) EXPECT_LE(std::max(pcon, pvar), 1e-5 * (1.0 + bmax));
    EXPECT_EQ(ZLM_deletetask(&t), 0);
  }
}

// LPs with entries of 1e4..1e8 whose optimal bases carry duals of 1e10 to
// 1e14. Started from the answer of a run on perturbed costs, the simplex
// ended optimal at 7.00009 beside a dual objective of 7.00004 on
// hot_raw_gap_a, whose optimum is 7, and at 7.71 beside 6.71 on
// hot_raw_gap_b (infeasible in exact arithmetic, feasible only within the
// tolerances). An optimum of the hot start meets its gap on the task, else
// the task is solved from the start: that gives a its optimum 7 (its dual
// objective within the rounding of terms near 1e11) and leaves b unknown,
// or optimal within its gap.
TEST_F(TaskTest, HotOptimumMeetsItsGapOnTheTask)
{
  struct Case {
    const char *file;
    double optimum;  // NAN: any optimum the run keeps meets its gap
  };
  for (const Case &k : {Case{"hot_raw_gap_a.mps", 7.0}, Case{"hot_raw_gap_b.mps", NAN}})
    for (const ZLMint32t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message()
                     << k.file << " optimizer " << optimizer << " presolve " << presolve);
        ZLMtask_t t = nullptr;
        ASSERT_NO_FATAL_FAILURE(readlp(env, k.file, optimizer, presolve, &t));
        const zolmatest::Problem p = zolmatest::gather(t);
        ASSERT_NO_FATAL_FAILURE(hotafterperturbedcosts(t, p));
        const zolmatest::Solution sol = zolmatest::fetch(t, p, ZLM_SOL_BAS);
        if (!std::isnan(k.optimum)) {
          ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
          const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
          EXPECT_NEAR(c.pobj, k.optimum, 1e-9 * std::fabs(k.optimum));
          EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-6 + DBL_EPSILON * c.objterms);
        } else if (sol.solsta == ZLM_SOL_STA_OPTIMAL) {
          const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
          const double size = 1.0 + std::fmin(std::fabs(c.pobj), std::fabs(c.dobj));
          EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-6 * size);
        }
        EXPECT_EQ(ZLM_deletetask(&t), 0);
      }
}

// Started from the basis a presolved run ended on, each simplex with
// presolve postsolved it to a point whose basic column of bounds
// [0, 5.6e-8] lies at -5.3e-9, within the basis tolerance but 58 (13.6%)
// below the optimum -428.8206391529424, where that column's reduced cost
// is 2.2e10: the primal simplex now goes on from that basis on the task.
TEST_F(TaskTest, HotOptimumKeepsItsBasicItemsWithinTheirBounds)
{
  for (const ZLMint32t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(testing::Message() << "optimizer " << optimizer);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/two_optima_presolved_slip";
    ASSERT_EQ(ZLM_readdata(t, (path + ".mps.gz").c_str()), 0);
    ASSERT_EQ(ZLM_readsolution(t, ZLM_SOL_BAS, (path + ".basis").c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    EXPECT_EQ(trm, ZLM_RES_OK);
    const zolmatest::Solution sol = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c = zolmatest::check(p, sol, 1.0, 1e-6);
    EXPECT_NEAR(c.pobj, -428.8206391529424, 1e-9 * 428.8206391529424);
    EXPECT_LE(c.pviol, 1e-9);
    EXPECT_EQ(ZLM_deletetask(&t), 0);
  }
}

// The same hot starts with a callback that stops the primal simplex going
// on from the presolved basis at its start. Where that finish starts and
// is stopped, the postsolved point (once 13.6% below the optimum, through
// bounds presolve took for implied within an absolute tolerance on columns
// of entries near 1e9) is kept with status unknown beside the code of the
// stop; where the presolved optimum holds on the task and no finish
// starts, the run ends at the optimum.
TEST_F(TaskTest, HotOptimumStoppedInItsFinishIsUnknown)
{
  for (const ZLMint32t optimizer :
       {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX}) {
    SCOPED_TRACE(testing::Message() << "optimizer " << optimizer);
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/lp/two_optima_presolved_slip";
    ASSERT_EQ(ZLM_readdata(t, (path + ".mps.gz").c_str()), 0);
    ASSERT_EQ(ZLM_readsolution(t, ZLM_SOL_BAS, (path + ".basis").c_str()), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
    // The finish iterates within the simplex run, after the presolved
    // problem's engine has ended.
    struct Stop {
      bool ended = false, stopped = false;
    } stop;
    ASSERT_EQ(ZLM_putcallbackfunc(
                  t,
                  [](ZLMtask_t, void *h, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *) -> ZLMint32t {
                    auto &s = *static_cast<Stop *>(h);
                    if (code == ZLM_CALLBACK_END_SIMPLEX) s.ended = true;
                    if (s.ended && code == ZLM_CALLBACK_ITERATING_SIMPLEX) s.stopped = true;
                    return s.stopped;
                  },
                  &stop),
              0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
    ZLMint32t solsta = ZLM_SOL_STA_OPTIMAL;
    ASSERT_EQ(ZLM_getsolsta(t, ZLM_SOL_BAS, &solsta), 0);
    ZLMrealt obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(t, ZLM_SOL_BAS, &obj), 0);
    if (stop.stopped) {
      EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
      EXPECT_EQ(solsta, ZLM_SOL_STA_UNKNOWN);
    } else {
      EXPECT_EQ(trm, ZLM_RES_OK);
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      EXPECT_NEAR(obj, -428.8206391529424, 1e-9 * 428.8206391529424);
    }
    EXPECT_EQ(ZLM_deletetask(&t), 0);
  }
}

// Infeasible LPs with entries of 1e4..1e8 and bounds of up to 1e9. Started
// from the answer of a run on perturbed costs, the dual simplex handed out
// Farkas vectors with an objective of 3e-5 (hot_farkas_loose_a) and 130
// (hot_farkas_loose_b) whose residuals on sides without a bound, of 1e-13
// and 5e-6, times the bounds a point can reach outweigh that objective: no
// proof on the task's data. A certificate handed out after a hot start
// proves infeasibility on the task, or the task is solved from the start.
TEST_F(TaskTest, HotFarkasVectorHoldsOnTheTask)
{
  for (const char *file : {"hot_farkas_loose_a.mps", "hot_farkas_loose_b.mps"})
    for (const ZLMint32t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX})
      for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message()
                     << file << " optimizer " << optimizer << " presolve " << presolve);
        ZLMtask_t t = nullptr;
        ASSERT_NO_FATAL_FAILURE(readlp(env, file, optimizer, presolve, &t));
        const zolmatest::Problem p = zolmatest::gather(t);
        ASSERT_NO_FATAL_FAILURE(hotafterperturbedcosts(t, p));
        const zolmatest::Solution sol = zolmatest::fetch(t, p, ZLM_SOL_BAS);
        EXPECT_NE(sol.solsta, ZLM_SOL_STA_OPTIMAL);
        if (sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) expect_farkas_holds(p, sol);
        EXPECT_EQ(ZLM_deletetask(&t), 0);
      }
}

// A small LP solved, then a copy of its first row, scaled by -3, appended
// with a side that cuts off the optimum (the LP it makes is infeasible in
// exact arithmetic). In double-double arithmetic the dual ratio test took
// a pivot of the size of the doubles' rounding: an entry of the pivot row
// of 1e-17 (file a), or one of 3e-14 whose column of the basis inverse
// reached 343 (file b; the new basis's smallest pivot was 9e-17). The
// factor found the basis singular and repaired it, the pivot came back
// after each repair, and the setbacks stopped the run undecided. The hot
// start proves the infeasibility in either arithmetic.
TEST_F(TaskTest, HotStartFromAScaledCopyOfARowProvesInfeasibility)
{
  for (const char *file : {"hot_scaled_row_copy.mps", "hot_scaled_row_copy_b.mps"})
    for (const ZLMint32t precision : {ZLM_SIM_PRECISION_NORMAL, ZLM_SIM_PRECISION_EXTENDED})
      for (const ZLMint32t optimizer :
           {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
        for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
          SCOPED_TRACE(testing::Message() << file << " precision " << precision << " optimizer "
                                          << optimizer << " presolve " << presolve);
          ZLMtask_t t = nullptr;
          ASSERT_NO_FATAL_FAILURE(readlp(env, file, optimizer, presolve, &t));
          ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, precision), 0);
          ZLMrescodee trm = ZLM_RES_OK;
          ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
          zolmatest::Problem p = zolmatest::gather(t);
          const zolmatest::Solution first = zolmatest::fetch(t, p, ZLM_SOL_BAS);
          ASSERT_EQ(first.solsta, ZLM_SOL_STA_OPTIMAL);
          ZLMint32t nz = 0;
          ASSERT_EQ(ZLM_getarownumnz(t, 0, &nz), 0);
          std::vector<ZLMint32t> sub(nz);
          std::vector<double> val(nz);
          ASSERT_EQ(ZLM_getarow(t, 0, &nz, sub.data(), val.data()), 0);
          for (double &v : val) v *= -3.0;
          ASSERT_EQ(ZLM_appendcons(t, 1), 0);
          ASSERT_EQ(ZLM_putarow(t, p.numcon, nz, sub.data(), val.data()), 0);
          const double v = -3.0 * zolmatest::activities(p, first.xx, first.barx)[0];
          ASSERT_EQ(ZLM_putconbound(t, p.numcon, ZLM_BK_UP, -1e30, v - 1e-3 * (1.0 + std::fabs(v))),
                    0);
          ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
          p = zolmatest::gather(t);
          const zolmatest::Solution sol = zolmatest::fetch(t, p, ZLM_SOL_BAS);
          EXPECT_EQ(sol.solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
          if (sol.solsta == ZLM_SOL_STA_PRIM_INFEAS_CER) expect_farkas_holds(p, sol);
          EXPECT_EQ(ZLM_deletetask(&t), 0);
        }
}

// A small LP solved, then the column of its second basic column replaced
// by twice the first one's: the basis it hot starts from is singular.
// With fixed rows, the factor took out one of the two and put the logical
// of a fixed row in its place, which stayed basic at 0 to the end: an
// optimum with a basis of three columns for four rows. In double-double
// arithmetic, on an LP with two equal rows, the factor took the rounding
// left between the two scaled columns (8e-17) for a pivot: the dropped
// column came back and the optimum was handed out on a singular basis.
// The basis handed out after such a start is one of the task's own
// items, full and regular. (The fixed-row LP's double-double optimum has
// other basic columns; the LP they make is infeasible.)
TEST_F(TaskTest, HotStartFromASingularBasisHandsOutAFullBasis)
{
  const struct {
    const char *file;
    ZLMint32t precision;
  } cases[] = {
      {"hot_singular_fixed_rows.mps", ZLM_SIM_PRECISION_NORMAL},
      {"hot_singular_parallel_rows.mps", ZLM_SIM_PRECISION_NORMAL},
      {"hot_singular_parallel_rows.mps", ZLM_SIM_PRECISION_EXTENDED},
  };
  for (const auto &c : cases)
    for (const ZLMint32t optimizer :
         {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX, ZLM_OPTIMIZER_FREE_SIMPLEX})
      for (const ZLMint32t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
        SCOPED_TRACE(testing::Message() << c.file << " precision " << c.precision << " optimizer "
                                        << optimizer << " presolve " << presolve);
        ZLMtask_t t = nullptr;
        ASSERT_NO_FATAL_FAILURE(readlp(env, c.file, optimizer, presolve, &t));
        ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SIM_PRECISION, c.precision), 0);
        ZLMrescodee trm = ZLM_RES_OK;
        ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
        zolmatest::Problem p = zolmatest::gather(t);
        std::vector<ZLMint32t> skc(p.numcon), skx(p.numvar);
        ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
        std::vector<ZLMint32t> basic;
        for (ZLMint32t j = 0; j < p.numvar; ++j)
          if (skx[j] == ZLM_SK_BAS) basic.push_back(j);
        ASSERT_GE(basic.size(), 2u);
        const ZLMint32t a = basic[0], b = basic[1];
        for (size_t k = 0; k < p.aval.size(); ++k)
          if (p.asubj[k] == b) ASSERT_EQ(ZLM_putaij(t, p.asubi[k], b, 0.0), 0);
        for (size_t k = 0; k < p.aval.size(); ++k)
          if (p.asubj[k] == a) ASSERT_EQ(ZLM_putaij(t, p.asubi[k], b, 2.0 * p.aval[k]), 0);
        ASSERT_EQ(ZLM_optimizetrm(t, &trm), 0);
        p = zolmatest::gather(t);
        const zolmatest::Solution sol = zolmatest::fetch(t, p, ZLM_SOL_BAS);
        ASSERT_EQ(sol.solsta, ZLM_SOL_STA_OPTIMAL);
        const zolmatest::Relative r = zolmatest::relative(p, zolmatest::check(p, sol, 1.0, 1e-6));
        EXPECT_LE(r.primal, 1e-9);
        EXPECT_LE(r.dual, 1e-9);
        ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_BAS, skc.data()), 0);
        ASSERT_EQ(ZLM_getskx(t, ZLM_SOL_BAS, skx.data()), 0);
        EXPECT_EQ(zolmatest::check_basis(p, skc, skx, sol, 1e-9), "");
        EXPECT_EQ(ZLM_deletetask(&t), 0);
      }
}

}  // namespace
