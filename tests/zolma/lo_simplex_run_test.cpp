// The simplex run of the linear optimizer: its problem map (scales, slack
// columns found or added, chains), the engine problem it loads, the stop
// codes and the solution it hands back.
#include "task_fixture.h"

#include "prslv/lo.h"
#include "simng/siminfo.h"
#include "simng/task.h"
#include "zolma/drivers/zolmalo.h"
#include "zolma/zolmainfo_private.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

class LoSimplexRun : public TaskTest {};

// Two rows: column 0 has entries 4 (row 0) and 1 (row 1), so that the row
// scales are 1/2 and 1 with scaling on; column 1 is a single entry a of
// cost c in row 0; column 2 a single entry 1 of cost 5 in row 1 (never a
// slack). Every row is an equality with right-hand side 1.
loproblem singleton(double a, double c)
{
  loproblem p;
  p.m = 2;
  p.n = 3;
  p.c = {1.0, c, 5.0};
  p.b = {1.0, 1.0};
  p.bl = {0.0, 0.0, 0.0};
  p.bu = {inf, inf, inf};
  p.colptr = {0, 2, 3, 4};
  p.sub = {0, 1, 0, 1};
  p.val = {4.0, 1.0, a, 1.0};
  return p;
}

// Which rows get a slack column of their own and which an added one, and
// the scale of the single-entry column, by the scaling and the column's
// value and cost. Row 1's only single-entry column has a cost, so it
// always gets an added slack (engine column 0 when row 0 has its own,
// engine columns 0 and 1 otherwise).
TEST_F(LoSimplexRun, SlackColumnsAndScalesOfTheMap)
{
  const struct {
    const char *name;
    ZLMint32t scaling;
    double a, c;
    bool slack;
    double rowscale0, colscale1;
  } cases[] = {
      // Unscaled, a unit entry of zero cost is the row's slack.
      {"unscaled -1", ZLM_SCALING_NONE, -1.0, 0.0, true, 1.0, 1.0},
      {"unscaled 2", ZLM_SCALING_NONE, 2.0, 0.0, false, 1.0, 1.0},
      // A cost up to 1e-12 counts as zero.
      {"cost 1e-13", ZLM_SCALING_NONE, 1.0, 1e-13, true, 1.0, 1.0},
      {"cost 1e-11", ZLM_SCALING_NONE, 1.0, 1e-11, false, 1.0, 1.0},
      // Scaled: |r a| = 16 is scaled to a unit entry (a slack), |r a| =
      // 17 by 1/sqrt(17) only (no slack).
      {"|ra| = 16", ZLM_SCALING_FREE, 32.0, 0.0, true, 0.5, 1.0 / 16.0},
      {"|ra| = 17", ZLM_SCALING_FREE, 34.0, 0.0, false, 0.5, 1.0 / std::sqrt(17.0)},
      {"|ra| = 1/16", ZLM_SCALING_FREE, 0.125, 0.0, true, 0.5, 16.0},
      {"|ra| = 1/17", ZLM_SCALING_FREE, 2.0 / 17.0, 0.0, false, 0.5, std::sqrt(17.0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, c.scaling), 0);
    const loproblem p = singleton(c.a, c.c);
    lo_simmap map;
    ASSERT_EQ(lo_simmap_build(task, p, map), ZLM_RES_OK);
    EXPECT_DOUBLE_EQ(map.rowscale[0], c.rowscale0);
    EXPECT_DOUBLE_EQ(map.rowscale[1], 1.0);
    EXPECT_DOUBLE_EQ(map.colscale[1], c.colscale1);
    EXPECT_EQ(map.slack[0], c.slack ? 1 : 3);
    EXPECT_EQ(map.slack[1], 3 + 1);
    EXPECT_EQ(map.numadded, c.slack ? 1 : 2);
    EXPECT_EQ(map.numcol, 3 + map.numadded);
    EXPECT_EQ(map.numanz, 4 + map.numadded);
    const std::vector<int32_t> added =
        c.slack ? std::vector<int32_t>{1} : std::vector<int32_t>{0, 1};
    EXPECT_EQ(map.added, added);
    // The loaded engine problem: the added slacks first (fixed at 0, one
    // entry -1), then the columns, each value times its row and column
    // scales; only the found slack carries the slack flag among them.
    simtask engine(task->sys, nullptr, nullptr, nullptr);
    ASSERT_EQ(lo_simplex_load(task, p, map, &engine), ZLM_RES_OK);
    const simtask_problem &e = engine.problem;
    ASSERT_EQ(e.numvar, map.numcol);
    for (int32_t k = 0; k < map.numadded; ++k) {
      EXPECT_EQ(e.blx[k], 0.0);
      EXPECT_EQ(e.bux[k], 0.0);
      ASSERT_EQ(e.colnz(k), 1);
      EXPECT_EQ(e.subi[e.colptr[k]], map.added[k]);
      EXPECT_EQ(e.val[e.colptr[k]], -1.0);
    }
    const int32_t col1 = map.numadded + 1;
    ASSERT_EQ(e.colnz(col1), 1);
    EXPECT_DOUBLE_EQ(e.val[e.colptr[col1]], c.a * c.rowscale0 * c.colscale1);
    EXPECT_DOUBLE_EQ(e.c[col1], c.c * c.colscale1);
    EXPECT_DOUBLE_EQ(e.b[0], c.rowscale0);
  }
  // With extended precision every scale is the nearest power of two, so
  // that scaling rounds nothing: 1/sqrt(17) becomes 1/4.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_SCALING, ZLM_SCALING_FREE), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_PRECISION, ZLM_SIM_PRECISION_EXTENDED), 0);
  lo_simmap map;
  ASSERT_EQ(lo_simmap_build(task, singleton(34.0, 0.0), map), ZLM_RES_OK);
  EXPECT_EQ(map.rowscale[0], 0.5);
  EXPECT_EQ(map.colscale[1], 0.25);
  EXPECT_EQ(map.colscale[0], 0.5);  // 1/sqrt(2) becomes 1/2
}

// min y0 + 2 y1 + 3 y2 + 5 w over u = y0 + y1 + y2 with u + w - s0 = 6,
// u - s1 = 2, y0 <= 1, 0 <= y1 <= 2, y2, w, s >= 0: the three parallel
// columns y are one convex piecewise-linear function of u with slopes 1,
// 2 and 3; the optimum is 14 at y = (1, 2, 3), w = 0, s = (0, 4).
loproblem chain()
{
  loproblem p;
  p.m = 2;
  p.n = 6;
  p.c = {1.0, 2.0, 3.0, 5.0, 0.0, 0.0};
  p.b = {6.0, 2.0};
  p.bl = {-inf, 0.0, 0.0, 0.0, 0.0, 0.0};
  p.bu = {1.0, 2.0, inf, inf, inf, inf};
  p.colptr = {0, 2, 4, 6, 7, 8, 9};
  p.sub = {0, 1, 0, 1, 0, 1, 0, 0, 1};
  p.val = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, -1.0, -1.0};
  p.pieces = {3, 2, 1, 1, 1, 1};
  return p;
}

// With ZLM_IPAR_SIM_DETECT_PWL on, the chain's three columns are loaded as
// three consecutive engine variables, the pieces 0, 1, 2 of one term of
// three, only the first with the column's entries; off, as three columns.
TEST_F(LoSimplexRun, AChainOfThreeColumnsIsOnePiecewiseLinearVariable)
{
  for (const ZLMint32t detect : {1, 0}) {
    SCOPED_TRACE(detect);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, detect), 0);
    const loproblem p = chain();
    lo_simmap map;
    ASSERT_EQ(lo_simmap_build(task, p, map), ZLM_RES_OK);
    EXPECT_EQ(map.numadded, 0);  // s0 and s1 are the rows' slacks
    EXPECT_EQ(map.slack, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(map.numchains, detect ? 1 : 0);
    EXPECT_EQ(map.minchain, detect ? 2 : 0);
    EXPECT_EQ(map.maxchain, detect ? 2 : 0);
    simtask engine(task->sys, nullptr, nullptr, nullptr);
    ASSERT_EQ(lo_simplex_load(task, p, map, &engine), ZLM_RES_OK);
    const simtask_problem &e = engine.problem;
    ASSERT_EQ(e.numvar, 6);
    if (detect) {
      ASSERT_EQ(e.numpwl, 1);
      EXPECT_EQ(e.pwlfirst[0], 0);
      EXPECT_EQ(e.pwlsize[0], 3);
      EXPECT_EQ(e.pwlnz[0], 2);
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(e.varpwl[k], 0) << k;
      for (int32_t k = 3; k < 6; ++k) EXPECT_EQ(e.varpwl[k], -1) << k;
    } else {
      EXPECT_EQ(e.numpwl, 0);
      for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(e.colnz(k), 2) << k;
    }
  }
}

// The chain problem solved by the run with the chains on and off, by the
// primal and the dual simplex, reaches the same optimum with the same
// point, in the problem's own units.
TEST_F(LoSimplexRun, ParallelColumnsReachTheSameOptimumWithAndWithoutPieces)
{
  const double want[6] = {1.0, 2.0, 3.0, 0.0, 0.0, 4.0};
  for (const ZLMint32t detect : {1, 0})
    for (const int32_t primal : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "detect " << detect << " primal " << primal);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, detect), 0);
      const loproblem p = chain();
      losolt bas;
      ASSERT_EQ(lo_simplex_run(task, p, 1, primal, nullptr, nullptr, nullptr, bas), ZLM_RES_OK);
      ASSERT_EQ(bas.status, LO_SOL_STA_OPTIMAL);
      ASSERT_EQ(bas.xx.size(), 6u);
      double obj = 0.0;
      for (int32_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(bas.xx[j], want[j], 1e-9) << j;
        obj += p.c[j] * bas.xx[j];
        double d = p.c[j];
        for (int64_t k = p.colptr[j]; k < p.colptr[j + 1]; ++k) d -= p.val[k] * bas.y[p.sub[k]];
        EXPECT_NEAR(d, bas.slx[j] - bas.sux[j], 1e-9) << j;
      }
      EXPECT_NEAR(obj, 14.0, 1e-9);
      int32_t basic = 0;
      for (int32_t k : bas.var_act_sta) basic += k == LO_ACT_STA_BASIC;
      for (int32_t k : bas.con_act_sta) basic += k == LO_ACT_STA_BASIC;
      EXPECT_EQ(basic, 2);
      EXPECT_EQ(task->iinfprivate[ZOLMA_PIINF_SIMPLEX_SOLUTION_STATUS], ZLM_SOL_STA_OPTIMAL);
      EXPECT_EQ(task->iinf[ZLM_IINF_SIM_NUMVAR], 6);
    }
}

// The run that may empty its problem gives the plain run's basic solution
// exactly (chains on and off, the primal and the dual simplex), the pieces
// included; only the problem's sizes, sign and bounds are left, which the
// mapping back onto the bounds reads after the engine's run.
TEST_F(LoSimplexRun, TheConsumingRunGivesThePlainRunsSolutionAndKeepsTheBounds)
{
  for (const ZLMint32t detect : {1, 0})
    for (const int32_t primal : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "detect " << detect << " primal " << primal);
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, detect), 0);
      const loproblem kept = chain();
      losolt want;
      ASSERT_EQ(lo_simplex_run(task, kept, 0, primal, nullptr, nullptr, nullptr, want), ZLM_RES_OK);
      loproblem p = chain();
      losolt bas;
      ASSERT_EQ(lo_simplex_run_consuming(task, p, primal, nullptr, bas), ZLM_RES_OK);
      EXPECT_EQ(bas.status, want.status);
      EXPECT_EQ(bas.xx, want.xx);
      EXPECT_EQ(bas.y, want.y);
      EXPECT_EQ(bas.slx, want.slx);
      EXPECT_EQ(bas.sux, want.sux);
      EXPECT_EQ(bas.var_act_sta, want.var_act_sta);
      EXPECT_EQ(bas.con_act_sta, want.con_act_sta);
      EXPECT_TRUE(p.colptr.empty() && p.sub.empty() && p.val.empty());
      EXPECT_TRUE(p.c.empty() && p.b.empty() && p.pieces.empty());
      EXPECT_EQ(p.m, 2);
      EXPECT_EQ(p.n, 6);
      EXPECT_EQ(p.sign, kept.sign);
      EXPECT_EQ(p.bl, kept.bl);
      EXPECT_EQ(p.bu, kept.bu);
    }
}

// A member of a concurrent run that another member has beaten (its work
// limit reached) stops at its next progress report with the user's stop
// and still hands back the engine's solution; the stop code stays in the
// closure. The limit lies inside the engine's first phase on this problem.
TEST_F(LoSimplexRun, AStoppedMemberHandsBackItsSolution)
{
  const loproblem p = chain();
  lo_progressctx pc{task, nullptr, 1, 0};
  pc.worklimit = 30000.0;
  losolt bas;
  EXPECT_EQ(lo_simplex_run(task, p, 1, 0, lo_simplex_progress, &pc, nullptr, bas),
            ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_EQ(pc.stop, 3);
  EXPECT_EQ(bas.xx.size(), 6u);
  EXPECT_EQ(bas.var_act_sta.size(), 6u);
  EXPECT_EQ(bas.con_act_sta.size(), 2u);
  // A stop code already set is the answer of every later report.
  EXPECT_EQ(lo_simplex_progress(&pc, SIM_CB_PROGRESS, 0, nullptr), 3);
  // Stopped at the engine's first report, before it made its state: the
  // same code and no solution (not an engine failure).
  lo_progressctx first{task, nullptr, 1, 0};
  first.worklimit = 1.0;
  EXPECT_EQ(lo_simplex_run(task, p, 1, 0, lo_simplex_progress, &first, nullptr, bas),
            ZLM_RES_TRM_USER_CALLBACK);
  EXPECT_TRUE(bas.xx.empty());
}

// The engine's result codes and the soft termination codes.
TEST_F(LoSimplexRun, EngineResultsAndSoftTerminations)
{
  EXPECT_EQ(lo_simres_code(task, SIM_RES_OK), ZLM_RES_OK);
  EXPECT_EQ(lo_simres_code(task, SIM_RES_SPACE), ZLM_RES_ERR_SPACE);
  EXPECT_EQ(lo_simres_code(task, SIM_RES_FINAL_SOLUTION), ZLM_RES_ERR_FINAL_SOLUTION);
  EXPECT_EQ(lo_simres_code(task, SIM_RES_UNSUPPORTED_STATETYPE_R128),
            ZLM_RES_ERR_PRECISION_UNVAILABLE);
  EXPECT_EQ(lo_simres_code(task, SIM_RES_INTERNAL), ZLM_RES_ERR_INTERNAL);
  for (const int32_t r :
       {ZLM_RES_OK, ZLM_RES_TRM_MAX_ITERATIONS, ZLM_RES_TRM_MAX_TIME, ZLM_RES_TRM_OBJECTIVE_RANGE,
        ZLM_RES_TRM_STALL, ZLM_RES_TRM_USER_CALLBACK, ZLM_RES_TRM_MAX_NUM_SETBACKS,
        ZLM_RES_TRM_NUMERICAL_PROBLEM, ZLM_RES_TRM_MAX_TICKS})
    EXPECT_FALSE(lo_res_is_error(r)) << r;
  for (const int32_t r : {ZLM_RES_ERR_SPACE, ZLM_RES_ERR_INTERNAL, ZLM_RES_TRM_INTERNAL})
    EXPECT_TRUE(lo_res_is_error(r)) << r;
}

// An iteration limit of 1 ends the run with its termination code and the
// engine's point; the information items count the run.
TEST_F(LoSimplexRun, IterationLimitKeepsThePointReached)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_MAX_ITERATIONS, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_SIM_DETECT_PWL, 0), 0);
  const loproblem p = chain();
  losolt bas;
  EXPECT_EQ(lo_simplex_run(task, p, 1, 1, nullptr, nullptr, nullptr, bas),
            ZLM_RES_TRM_MAX_ITERATIONS);
  EXPECT_EQ(bas.xx.size(), 6u);
  EXPECT_LE(task->liinf[ZLM_LIINF_SIMPLEX_ITER], 1);
}

}  // namespace
