// Dual simplex: a basic column pinned beyond its bound by fixed terms.
//
// Row 3 of the problem holds one movable column (column 2, coefficient
// 2.4e-4) next to two fixed ones whose terms are near 2e4: the row pins the
// movable column at 1.5e-8 below its lower bound, the rounding of those
// terms divided by its small coefficient, and the exact problem misses
// feasibility by a row residual of 3.5e-12. Scaled, the miss is 1.8 times
// the basic column's primal tolerance; no column of the ratio test serves
// the row and its certificate of infeasibility fails the residual test, so
// the dual loop froze the row, stalled, and the run ended
// NUMERICAL_PROBLEM in double and in double-double. The loop widens that
// column's tolerance to cover the miss, and the basis is optimal with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/checker.h"
#include "zolma.h"

namespace {

const double TOL = 1e-6;
const double INF = 1e30;

struct Column {
  double c;
  int32_t bk;
  double bl, bu;
  std::vector<std::pair<int32_t, double>> entries;
};

struct Row {
  int32_t bk;
  double bl, bu;
};

struct Instance {
  const char *what;
  std::vector<Column> cols;
  std::vector<Row> rows;
  double objective;  // the optimum, maximized
};

const Instance FIVE_ROWS = {
    "5 rows",
    {{739.57924787264301, ZLM_BK_FR, -INF, INF, {{1, -0.32504346881917012}}},
     {0.0022061178123418401,
      ZLM_BK_FR,
      -INF,
      INF,
      {{1, -1.1635007689737137e-05}, {2, -0.00038790646566927477}}},
     {0.0, ZLM_BK_LO, 1.0, INF, {{3, 0.00023960920033038244}, {4, 3.2594370373240507}}},
     {0.0, ZLM_BK_RA, 3.0, 5.0, {{0, 0.00017993879588805781}}},
     {233.53580645181131, ZLM_BK_LO, -2.0, INF, {{0, -2.5167070402759579}}},
     {14173.711757485098, ZLM_BK_FX, 3.0, 3.0, {{3, -6851.5787722733876}}},
     {0.0, ZLM_BK_FX, 2.0, 2.0, {{3, 2.1439128670781189}}}},
    {{ZLM_BK_FX, 5.0339538969395798, 5.0339538969395798},
     {ZLM_BK_FX, -0.97516531148057961, -0.97516531148057961},
     {ZLM_BK_UP, -INF, -1139.5660285170895},
     {ZLM_BK_FX, -20550.44825147681, -20550.44825147681},
     {ZLM_BK_LO, -1646.0958449432187, INF}},
    -27017.9471103,
};

ZLMtask_t load(ZLMenv_t env, const Instance &k)
{
  ZLMtask_t t = nullptr;
  if (ZLM_maketask(env, 0, 0, &t) != 0) return nullptr;
  ZLM_putintparam(t, ZLM_IPAR_LOG, 0);
  ZLM_appendcons(t, static_cast<int32_t>(k.rows.size()));
  ZLM_appendvars(t, static_cast<int32_t>(k.cols.size()));
  for (size_t j = 0; j < k.cols.size(); ++j) {
    const Column &c = k.cols[j];
    std::vector<int32_t> sub;
    std::vector<double> val;
    for (const auto &e : c.entries) {
      sub.push_back(e.first);
      val.push_back(e.second);
    }
    const auto jj = static_cast<int32_t>(j);
    ZLM_putacol(t, jj, static_cast<int32_t>(sub.size()), sub.data(), val.data());
    ZLM_putcj(t, jj, c.c);
    ZLM_putvarbound(t, jj, c.bk, c.bl, c.bu);
  }
  for (size_t i = 0; i < k.rows.size(); ++i)
    ZLM_putconbound(t, static_cast<int32_t>(i), k.rows[i].bk, k.rows[i].bl, k.rows[i].bu);
  ZLM_putobjsense(t, ZLM_OBJECTIVE_SENSE_MAXIMIZE);
  return t;
}

struct Setting {
  const char *what;
  int32_t optimizer, presolve;
};

// The dual and the free simplex on the problem as it stands and after
// presolve (which leaves the pinned row to the engine).
const Setting RUNS[] = {
    {"dual", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
    {"dual, presolved", ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_PRESOLVE_MODE_ON},
    {"free simplex", ZLM_OPTIMIZER_FREE_SIMPLEX, ZLM_PRESOLVE_MODE_OFF},
};

TEST(DsimPinnedBasic, OptimalWithinThePrimalTolerance)
{
  ZLMenv_t env = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  for (const Setting &run : RUNS) {
    ZLMtask_t t = load(env, FIVE_ROWS);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, run.optimizer), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, run.presolve), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_NUM_THREADS, 1), 0);
    ZLMrescodee trm = ZLM_RES_OK;
    ASSERT_EQ(ZLM_optimizetrm(t, &trm), ZLM_RES_OK) << run.what;
    EXPECT_EQ(trm, ZLM_RES_OK) << run.what;

    const zolmatest::Problem p = zolmatest::gather(t);
    const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
    ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL) << run.what;
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LE(rel.primal, TOL) << run.what;
    EXPECT_LE(rel.dual, TOL) << run.what;
    EXPECT_LE(rel.gap, TOL) << run.what;
    EXPECT_NEAR(c.pobj, FIVE_ROWS.objective, 1e-8 * 27017.9471103) << run.what;
    std::vector<int32_t> skc(p.numcon), skx(p.numvar);
    ZLM_getskc(t, ZLM_SOL_BAS, skc.data());
    ZLM_getskx(t, ZLM_SOL_BAS, skx.data());
    EXPECT_EQ(zolmatest::check_basis(p, skc, skx, s, TOL), "") << run.what;
    ZLM_deletetask(&t);
  }
  ZLM_deleteenv(&env);
}

}  // namespace
