// Hot-started simplex runs through presolve and the crossed-bounds answer of
// the hot-start driver: every answer judged by the shared checker on the
// task's data.
//
// The fixtures are badly scaled LPs (entries from 1e-5 to 1e8) whose
// presolve in task form empties rows by fixing columns; the row's bound then
// keeps the rounding of those shifts, a few times the presolve's primal
// tolerance. hot_emptyrow_small.mps and hot_emptyrow_feasible.task are
// feasible, hot_emptyrow_infeasible.task is primal infeasible; the two task
// files hold the basic solution that starts the run.
#include "task_fixture.h"

#include "common/checker.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

const double TOL = 1e-6;

std::string datafile(const char *name)
{
  return std::string(ZOLMA_TEST_DATA_DIR) + "/zolma/" + name;
}

// Whether the basic solution of t holds on p as its status says: an
// optimum within TOL of the data's size, or a Farkas vector with a
// positive objective and its dual residual within TOL.
void expectanswer(ZLMtask_t t, const zolmatest::Problem &p, int32_t solsta, const std::string &what)
{
  const zolmatest::Solution s = zolmatest::fetch(t, p, ZLM_SOL_BAS);
  ASSERT_EQ(s.solsta, solsta) << what;
  const double sign = p.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? -1.0 : 1.0;
  if (solsta == ZLM_SOL_STA_OPTIMAL) {
    const zolmatest::Check c = zolmatest::check(p, s, 1.0, TOL);
    const zolmatest::Relative rel = zolmatest::relative(p, c);
    EXPECT_LE(rel.primal, TOL) << what;
    EXPECT_LE(rel.dual, TOL) << what;
    EXPECT_LE(rel.gap, TOL) << what;
  } else {
    const zolmatest::Check c = zolmatest::check(p, s, 0.0, TOL);
    EXPECT_GT(sign * c.dobj, 1e-9) << what;
    EXPECT_LE(c.dviol, TOL * (1.0 + std::fabs(c.dobj))) << what;
  }
}

struct Case {
  const char *file;
  int32_t solsta;  // the answer without presolve
};

const Case CASES[] = {
    {"hot_emptyrow_small.mps", ZLM_SOL_STA_OPTIMAL},
    {"hot_emptyrow_feasible.task", ZLM_SOL_STA_OPTIMAL},
    {"hot_emptyrow_infeasible.task", ZLM_SOL_STA_PRIM_INFEAS_CER},
};

class HotPresolve : public TaskTest {
protected:
  // A task of its own with the fixture and the given simplex, solved once
  // when the fixture brings no basic solution, so that the run that follows
  // starts hot.
  ZLMtask_t prepare(const Case &k, int32_t optimizer)
  {
    ZLMtask_t t = nullptr;
    EXPECT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    EXPECT_EQ(ZLM_readdata(t, datafile(k.file).c_str()), 0) << k.file;
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, optimizer), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_ON), 0);
    ZLMint32t defined = 0;
    EXPECT_EQ(ZLM_solutiondef(t, ZLM_SOL_BAS, &defined), 0);
    if (!defined) EXPECT_EQ(ZLM_optimize(t), 0) << k.file;
    return t;
  }
};

// The hot run's presolve meets an empty row whose bound misses 0 by a
// rounding beyond its tolerance (8e-8 on a row of entries near 1e8): that
// is no infeasibility. The answer is the one without presolve, and a
// certificate of the infeasible fixture holds on the task.
TEST_F(HotPresolve, EmptyRowRoundingIsNoInfeasibility)
{
  for (const Case &k : CASES)
    for (int32_t optimizer : {ZLM_OPTIMIZER_DUAL_SIMPLEX, ZLM_OPTIMIZER_PRIMAL_SIMPLEX}) {
      const std::string what = std::string(k.file) + " optimizer " + std::to_string(optimizer);
      ZLMtask_t t = prepare(k, optimizer);
      const zolmatest::Problem p = zolmatest::gather(t);
      EXPECT_EQ(ZLM_optimize(t), 0) << what;
      expectanswer(t, p, k.solsta, what);
      ZLM_deletetask(&t);
    }
}

// Without room for perturbations the presolve takes the rounding for
// infeasibility and hands back a certificate that fails on the task; the
// driver checks it and runs the simplex on the unreduced problem, whose
// answer holds.
TEST_F(HotPresolve, CertificateFailingOnTheTaskIsNotReported)
{
  for (const Case &k : CASES) {
    ZLMtask_t t = prepare(k, ZLM_OPTIMIZER_DUAL_SIMPLEX);
    EXPECT_EQ(ZLM_putdouparam(t, ZLM_DPAR_PRESOLVE_TOL_PRIMAL_INFEAS_PERTURBATION, 0.0), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    Sink log;
    EXPECT_EQ(ZLM_linkfunctotaskstream(t, ZLM_STREAM_LOG, &log, Sink::receive), 0);
    EXPECT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 10), 0);
    EXPECT_EQ(ZLM_optimize(t), 0) << k.file;
    expectanswer(t, p, k.solsta, k.file);
    if (k.solsta == ZLM_SOL_STA_OPTIMAL)
      EXPECT_NE(log.all().find("does not hold on the task"), std::string::npos) << k.file;
    ZLM_deletetask(&t);
  }
}

// Crossed bounds answer with a certificate before any run; it holds in
// either sense, on a crossing constraint and on a crossing variable.
TEST_F(HotPresolve, CrossedBoundsCertificateHoldsInBothSenses)
{
  struct Cross {
    int32_t sense;
    bool constraint;
  };
  const Cross crosses[] = {{ZLM_OBJECTIVE_SENSE_MINIMIZE, true},
                           {ZLM_OBJECTIVE_SENSE_MAXIMIZE, true},
                           {ZLM_OBJECTIVE_SENSE_MINIMIZE, false},
                           {ZLM_OBJECTIVE_SENSE_MAXIMIZE, false}};
  for (const Cross &x : crosses) {
    const std::string what = std::string(x.sense == ZLM_OBJECTIVE_SENSE_MAXIMIZE ? "max" : "min") +
                             (x.constraint ? " constraint" : " variable");
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_LOG, 0), 0);
    ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_DUAL_SIMPLEX), 0);
    // x0 + x1 within [1, 3], both in [0, 2], objective x0 + 2 x1.
    ASSERT_EQ(ZLM_appendvars(t, 2), 0);
    ASSERT_EQ(ZLM_appendcons(t, 1), 0);
    const int32_t sub[] = {0, 1};
    const double val[] = {1.0, 1.0};
    ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, val), 0);
    ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_RA, 1.0, 3.0), 0);
    for (int32_t j = 0; j < 2; ++j) {
      ASSERT_EQ(ZLM_putvarbound(t, j, ZLM_BK_RA, 0.0, 2.0), 0);
      ASSERT_EQ(ZLM_putcj(t, j, 1.0 + j), 0);
    }
    ASSERT_EQ(ZLM_putobjsense(t, x.sense), 0);
    ASSERT_EQ(ZLM_optimize(t), 0) << what;
    // The lower bound 2 x BASIS_TOL_X above the upper one: the hot-start
    // driver answers without a run.
    double tol = 0.0;
    ASSERT_EQ(ZLM_getdouparam(t, ZLM_DPAR_BASIS_TOL_X, &tol), 0);
    if (x.constraint)
      ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_RA, 3.0 + 2.0 * tol, 3.0), 0);
    else
      ASSERT_EQ(ZLM_putvarbound(t, 1, ZLM_BK_RA, 2.0 + 2.0 * tol, 2.0), 0);
    const zolmatest::Problem p = zolmatest::gather(t);
    ASSERT_EQ(ZLM_optimize(t), 0) << what;
    expectanswer(t, p, ZLM_SOL_STA_PRIM_INFEAS_CER, what);
    ZLM_deletetask(&t);
  }
}

}  // namespace
