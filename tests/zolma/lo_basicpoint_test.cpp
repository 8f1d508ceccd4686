// Basic solutions that the LO driver writes as optimal: each one's point is
// its basis's, on the problem as given. Reproducers whose basic answers were
// labelled optimal while a nonbasic row or column sat off the bound its
// status names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

struct Case {
  const char *file;
  double optimum;
  int32_t optimizer, presolve;
};

// The checks an optimal basic solution must meet: a basis whose nonbasic
// items sit on their bounds, feasibility and the optimum's objective.
void expectbasic(ZLMtask_t task, const zolmatest::Problem &p, double optimum)
{
  const zolmatest::Solution bas = zolmatest::fetch(task, p, ZLM_SOL_BAS);
  std::vector<int32_t> skc(p.numcon), skx(p.numvar);
  ASSERT_EQ(ZLM_getskc(task, ZLM_SOL_BAS, skc.data()), 0);
  ASSERT_EQ(ZLM_getskx(task, ZLM_SOL_BAS, skx.data()), 0);
  EXPECT_EQ(zolmatest::check_basis(p, skc, skx, bas, 1e-9), "");
  const zolmatest::Check c = zolmatest::check(p, bas, 1.0, 1e-6);
  const zolmatest::Relative rel = zolmatest::relative(p, c);
  EXPECT_NEAR(c.pobj, optimum, 1e-9 * (1.0 + std::fabs(optimum)));
  EXPECT_LT(rel.primal, 1e-9);
  EXPECT_LT(rel.dual, 1e-9);
  EXPECT_LT(rel.gap, 1e-9);
}

}  // namespace

// Each run ends with an optimal basic solution that holds on the task: the
// default optimizer on 91 rows of 1302 columns with parallel free columns
// (a basis of them basic at 1e11 left a row 8.6e-4 off the upper bound
// its status named: the simplex now makes the point anew from that basis),
// the primal-dual simplex on a row range of width
// 1.1e-7 that presolve merged with its duplicate (a column 1.1e-6 above
// its lower bound kept that status: the problem is solved again as it
// stands), and each simplex on a problem whose presolve repaired a bound
// crossed by 7.7e-7 (the column fixed at the midpoint kept the status of
// one of the bounds, and the substitution undone through a row of entries
// 8e7 put the column that bound came from 7.5e-6 below its own bound 0,
// at its lower bound by its status: the simplex now makes the point anew
// from that basis), and each simplex and the default optimizer on a
// problem whose presolved optimal basis, exactly dual feasible, put a basic
// column of bounds [0, 5.6e-8] at -5.3e-9 on the task, within the basis
// tolerance but 58 (13.6%) below the optimum -428.8206391529424 (proved in
// rational arithmetic), where that column's reduced cost is 2.2e10: the
// primal simplex now goes on from that basis on the task.
TEST(LoBasicPoint, OptimalBasisHoldsOnTheTask)
{
  const Case cases[] = {
      {"zolma/lo_parallel_free_columns.mps.gz", -501.2349854, ZLM_OPTIMIZER_FREE,
       ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_parallel_free_columns.mps.gz", -501.2349854, ZLM_OPTIMIZER_FREE,
       ZLM_PRESOLVE_MODE_OFF},
      {"zolma/lo_duprow_narrowrange.mps", -148.8452918, ZLM_OPTIMIZER_PRIMAL_DUAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_duprow_narrowrange.mps", -148.8452918, ZLM_OPTIMIZER_FREE, ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_duprow_narrowrange.mps", -148.8452918, ZLM_OPTIMIZER_DUAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_perturbed_crossing.mps", -8753939.795, ZLM_OPTIMIZER_DUAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_perturbed_crossing.mps", -8753939.795, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"zolma/lo_perturbed_crossing.mps", -8753939.795, ZLM_OPTIMIZER_FREE_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"lp/two_optima_presolved_slip.mps.gz", -428.8206391529424, ZLM_OPTIMIZER_DUAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"lp/two_optima_presolved_slip.mps.gz", -428.8206391529424, ZLM_OPTIMIZER_PRIMAL_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"lp/two_optima_presolved_slip.mps.gz", -428.8206391529424, ZLM_OPTIMIZER_FREE_SIMPLEX,
       ZLM_PRESOLVE_MODE_ON},
      {"lp/two_optima_presolved_slip.mps.gz", -428.8206391529424, ZLM_OPTIMIZER_FREE,
       ZLM_PRESOLVE_MODE_ON},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.file) + " optimizer " + std::to_string(k.optimizer) +
                 (k.presolve == ZLM_PRESOLVE_MODE_ON ? " presolve on" : " presolve off"));
    ZLMenv_t env = nullptr;
    ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
    ZLMtask_t task = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + k.file;
    ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
    const zolmatest::Problem p = zolmatest::gather(task);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, k.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, k.presolve), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(task, &trm), 0);
    for (const int32_t which : {ZLM_SOL_ITR, ZLM_SOL_BAS}) {
      ZLMbooleant defined = 0;
      ASSERT_EQ(ZLM_solutiondef(task, which, &defined), 0);
      if (!defined) continue;
      ZLMint32t solsta = ZLM_SOL_STA_UNKNOWN;
      ASSERT_EQ(ZLM_getsolsta(task, which, &solsta), 0);
      EXPECT_NE(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER);
      EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER);
      if (which == ZLM_SOL_BAS) {
        EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
        if (solsta == ZLM_SOL_STA_OPTIMAL) expectbasic(task, p, k.optimum);
      }
    }
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
}

namespace {

// A task read from the test data with the optimizer and presolve mode set,
// on one thread.
struct ReadTask {
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ReadTask(const char *file, int32_t optimizer, int32_t presolve)
  {
    EXPECT_EQ(ZLM_makeenv(&env, nullptr), 0);
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/" + file;
    EXPECT_EQ(ZLM_readdata(task, path.c_str()), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0);
  }
  ReadTask(const ReadTask &) = delete;
  ReadTask &operator=(const ReadTask &) = delete;
  ~ReadTask()
  {
    ZLM_deletetask(&task);
    ZLM_deleteenv(&env);
  }
  ZLMint32t solsta(int32_t which) const
  {
    ZLMbooleant defined = 0;
    EXPECT_EQ(ZLM_solutiondef(task, which, &defined), 0);
    ZLMint32t s = ZLM_SOL_STA_UNKNOWN;
    if (defined) EXPECT_EQ(ZLM_getsolsta(task, which, &s), 0);
    return s;
  }
};

// Every run of the optimizers, presolve off and on, ends with a basic ray
// that improves the objective beyond its residuals (the shared checker at
// weight 0), and with no interior optimum beside it.
void expectrayinallruns(const char *file, std::initializer_list<int32_t> optimizers)
{
  for (const int32_t optimizer : optimizers)
    for (const int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                   std::to_string(presolve));
      ReadTask t(file, optimizer, presolve);
      const zolmatest::Problem p = zolmatest::gather(t.task);
      ZLMrescodee trm = ZLM_RES_OK;
      ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
      EXPECT_NE(t.solsta(ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
      ASSERT_EQ(t.solsta(ZLM_SOL_BAS), ZLM_SOL_STA_DUAL_INFEAS_CER);
      const zolmatest::Check c =
          zolmatest::check(p, zolmatest::fetch(t.task, p, ZLM_SOL_BAS), 0.0, 1e-7);
      ZLMint32t sense = ZLM_OBJECTIVE_SENSE_MINIMIZE;
      ASSERT_EQ(ZLM_getobjsense(t.task, &sense), 0);
      const double gain = sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? c.pobj : -c.pobj;
      EXPECT_GT(gain, 0.0);
      EXPECT_LE(c.pviol, 1e-6 * gain);
    }
}

}  // namespace

// Columns x19 and x20 have opposite entries and costs 0.03612 and
// -0.036121: their sum is a ray of slope -1e-6 with no residual at all,
// and the rows hold within rounding (in rational arithmetic they miss by
// 3.7e-7 in all). Without presolve, the interior point and its basis
// identification reached a basis put at 442.5, whose dual tolerance passed
// over the two columns; the primal simplex that went on from it found the
// ray, yet the basis stood optimal. Every run now ends on that ray.
TEST(LoBasicPoint, RayFoundFromABasicOptimumDecides)
{
  expectrayinallruns("lp/optimal_beside_exact_ray.mps.gz",
                     {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_INTPNT});
}

// The primal simplex that goes on from a presolved basic optimum whose row
// dual has the wrong sign on the scale of the row's entries (the unbounded
// problem below, whose presolved optimum 147660.25 is none) is stopped by
// the callback at its start: the earlier basis is kept with status unknown
// beside the code of the stop, and no solution is called optimal.
TEST(LoBasicPoint, StoppedFinishKeepsTheEarlierBasisUnknown)
{
  struct Stop {
    int32_t optimizer;
    int32_t at;  // the BEGIN_SIMPLEX that is stopped, counted from 1
  };
  for (const Stop s : {Stop{ZLM_OPTIMIZER_DUAL_SIMPLEX, 2}, Stop{ZLM_OPTIMIZER_PRIMAL_SIMPLEX, 2},
                       Stop{ZLM_OPTIMIZER_FREE, 1}}) {
    SCOPED_TRACE("optimizer " + std::to_string(s.optimizer));
    ReadTask t("lp/free_singleton_ray_large_entry.mps.gz", s.optimizer, ZLM_PRESOLVE_MODE_ON);
    struct Count {
      int32_t at, seen = 0;
    } count{s.at};
    ASSERT_EQ(ZLM_putcallbackfunc(
                  t.task,
                  [](ZLMtask_t, void *h, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *) -> ZLMint32t {
                    auto &c = *static_cast<Count *>(h);
                    if (code == ZLM_CALLBACK_BEGIN_SIMPLEX) ++c.seen;
                    return c.seen >= c.at;
                  },
                  &count),
              0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
    EXPECT_EQ(count.seen, s.at);
    EXPECT_EQ(trm, ZLM_RES_TRM_USER_CALLBACK);
    EXPECT_EQ(t.solsta(ZLM_SOL_BAS), ZLM_SOL_STA_UNKNOWN);
    EXPECT_NE(t.solsta(ZLM_SOL_ITR), ZLM_SOL_STA_OPTIMAL);
    ZLMrealt obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(t.task, ZLM_SOL_BAS, &obj), 0);
    EXPECT_NEAR(obj, 147660.25, 1e-2);
  }
}

// The default optimizer and the interior point, presolve on and off: the
// identified basis of parallel free columns, basic at 5.4e15 and 4.4e15,
// left two fixed rows 0.8 off their values 1.6e4 and 4.8e4, within the
// rounding of their terms, and the objective -2.7277e11 was reported
// optimal, 9e-4 below the optimum -2.72522567e11 that the simplex and
// rational arithmetic find. Such a miss now counts as one at a bound, and
// the simplex makes the point anew from that basis. (Terms of 4.4e14 that
// cancel in another fixed row leave every answer 4.3e-3 off it: the check
// is on the task's scale.)
TEST(LoBasicPoint, FixedRowsOffTheirValuesAreMadeAnew)
{
  for (const auto &[optimizer, presolve] :
       {std::pair{ZLM_OPTIMIZER_FREE, ZLM_PRESOLVE_MODE_ON},
        std::pair{ZLM_OPTIMIZER_FREE, ZLM_PRESOLVE_MODE_OFF},
        std::pair{ZLM_OPTIMIZER_INTPNT, ZLM_PRESOLVE_MODE_OFF}}) {
    SCOPED_TRACE("optimizer " + std::to_string(optimizer) + " presolve " +
                 std::to_string(presolve));
    ReadTask t("lp/fixed_rows_parallel_free_columns.mps.gz", optimizer, presolve);
    const zolmatest::Problem p = zolmatest::gather(t.task);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
    ASSERT_EQ(t.solsta(ZLM_SOL_BAS), ZLM_SOL_STA_OPTIMAL);
    const zolmatest::Check c =
        zolmatest::check(p, zolmatest::fetch(t.task, p, ZLM_SOL_BAS), 1.0, 1e-6);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_NEAR(c.pobj, -272522567423.0, 1e-9 * 272522567423.0);
    EXPECT_LT(rel.primal, 1e-9);
    EXPECT_LT(rel.dual, 1e-9);
  }
}

// A maximization whose free column x0, of cost -2.33, stands alone in a
// row of upper bound with entry 2.3e7: the problem is unbounded along x0
// (in rational arithmetic too). Presolve substituted x0 out and left the
// row's slack a cost of 1e-7, too small to prove the ray, and every
// optimizer reported an optimum whose row dual had the wrong sign by 1e-7,
// within the dual allowance but 2.33 on x0's own scale. Every run now ends
// on the ray.
TEST(LoBasicPoint, RowDualWrongOnItsEntriesScaleIsNoOptimum)
{
  expectrayinallruns("lp/free_singleton_ray_large_entry.mps.gz",
                     {ZLM_OPTIMIZER_FREE, ZLM_OPTIMIZER_INTPNT, ZLM_OPTIMIZER_DUAL_SIMPLEX,
                      ZLM_OPTIMIZER_PRIMAL_SIMPLEX});
}
