// The conic form of quadratic tasks: cone layout, new rows y = F x, the
// objective scaling and norm form, the convexity refusals; the conic task
// made from a quadratic task with its integer solution carried over; and
// quadratic tasks solved end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/checker.h"
#include "convexregression.h"
#include "prslv/afcoco.h"
#include "shortmem.h"
#include "task_fixture.h"
#include "zolma/drivers/zolmaqo.h"
#include "zolma/zolmasol.h"

namespace {

class QoConicTest : public TaskTest {
protected:
  void vars(int32_t n)
  {
    ASSERT_EQ(ZLM_appendvars(task, n), 0);
    for (int32_t j = 0; j < n; ++j) ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
  }
  // Minimize 1/2 |x|^2 subject to x1 + x2 >= 2 over free x, presolve off.
  void normform()
  {
    vars(2);
    const int32_t qi[] = {0, 1};
    const double qv[] = {1.0, 1.0};
    ASSERT_EQ(ZLM_putqobj(task, 2, qi, qi, qv), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 2.0, 1e30), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(task, 0, 1, 1.0), 0);
    ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  }
  // Entry (row, column) of the built matrix, 0 when absent.
  static double entry(const qoconict &p, int32_t row, int32_t col)
  {
    for (int64_t e = p.ptrb[col]; e < p.ptre[col]; ++e)
      if (p.sub[e] == row) return p.val[e];
    return 0.0;
  }
  void diagonal_objective(bool linear)
  {
    vars(2);
    const int32_t qi[] = {0, 1};
    const double qv[] = {1.0, 1.0};
    ASSERT_EQ(ZLM_putqobj(task, 2, qi, qi, qv), 0);
    if (linear) ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  }
};

TEST_F(QoConicTest, ObjectiveWithLinearPartUnscaled)
{
  diagonal_objective(true);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_PFEAS, 3e-7), 0);
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 3, 0, 1, &p), 0);
  EXPECT_EQ(p.sett.tol_pfeas, 3e-7);  // the quadratic tolerances
  EXPECT_EQ(p.sett.num_chunks, 3);
  EXPECT_EQ(p.numcon, 2);
  EXPECT_EQ(p.numvar, 6);  // x1, x2, u, t, y1, y2
  ASSERT_EQ(p.cones->count, 1);
  EXPECT_EQ(p.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_RQUAD));
  EXPECT_EQ(p.cones->dim[0], 4);
  EXPECT_EQ(p.objscale, 1.0);
  EXPECT_EQ(p.c, (std::vector<double>{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}));
  EXPECT_EQ(p.bkx[2], ZLM_BK_FX);
  EXPECT_EQ(p.blx[2], 1.0);
  // Rows x1 - y1 = 0 and x2 - y2 = 0.
  EXPECT_EQ(entry(p, 0, 0), 1.0);
  EXPECT_EQ(entry(p, 0, 4), -1.0);
  EXPECT_EQ(entry(p, 1, 1), 1.0);
  EXPECT_EQ(entry(p, 1, 5), -1.0);
  EXPECT_EQ(p.conemap[0], 1);
  double v = 0.0;
  ZLM_getdouinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_COLUMN_SCALING, &v);
  EXPECT_EQ(v, 1.0);
  ZLM_getdouinf(task, ZLM_DINF_QCQO_REFORMULATE_WORST_CHOLESKY_DIAG_SCALING, &v);
  EXPECT_EQ(v, 1.0);
  zolmaqo_freeconic(&p);
}

TEST_F(QoConicTest, ObjectiveScaledAndNormForm)
{
  diagonal_objective(true);
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 1, 1, &p), 0);
  EXPECT_EQ(p.objscale, 0.5);
  EXPECT_EQ(p.c[0], 0.5);
  EXPECT_EQ(p.c[3], 1.0);
  EXPECT_DOUBLE_EQ(entry(p, 0, 0), std::sqrt(0.5));
  zolmaqo_freeconic(&p);

  ASSERT_EQ(ZLM_putcj(task, 0, 0.0), 0);
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 1, 1, &p), 0);
  EXPECT_EQ(p.normflag, 1);
  EXPECT_EQ(p.numvar, 5);  // x1, x2, t, y1, y2
  EXPECT_EQ(p.cones->type[0], static_cast<uint32_t>(AFCOCO_TYPE_QUAD));
  EXPECT_EQ(p.cones->dim[0], 3);
  EXPECT_EQ(p.c[2], 1.0);
  zolmaqo_freeconic(&p);
}

TEST_F(QoConicTest, ConstraintTermBecomesFixedRow)
{
  vars(1);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
  const int32_t qi[] = {0};
  const double qv[] = {1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qi, qv), 0);
  qoconict p;
  ASSERT_EQ(zolmaqo_buildconic(task, 1, 1, 1, &p), 0);
  EXPECT_EQ(p.numcon, 2);
  EXPECT_EQ(p.numvar, 4);  // x1, u, t, y1
  EXPECT_EQ(p.bkc[0], ZLM_BK_FX);
  EXPECT_EQ(p.blc[0], 4.0);
  EXPECT_EQ(p.buc[0], 4.0);
  EXPECT_EQ(entry(p, 0, 2), 1.0);  // t in row 0
  EXPECT_EQ(p.conemap[1], 1);
  EXPECT_EQ(p.firstrow[0], 1);
  EXPECT_EQ(p.rowcount[0], 1);
  zolmaqo_freeconic(&p);
}

TEST_F(QoConicTest, NonConvexTermsRefusedBeforeAnySolve)
{
  struct Case {
    const char *name;
    int32_t sense;
    int32_t bk;  // -1: objective term
    std::vector<double> q;  // (0,0), (1,0), (1,1)
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"equality", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_FX, {1, 0, 1}, ZLM_RES_ERR_NONLINEAR_EQUALITY},
      {"ranged", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_RA, {1, 0, 1}, ZLM_RES_ERR_NONLINEAR_RANGED},
      {"upper not psd", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_UP, {1, 2, 1}, ZLM_RES_ERR_CON_Q_NOT_PSD},
      {"lower not nsd", ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_BK_LO, {1, 0, 1}, ZLM_RES_ERR_CON_Q_NOT_NSD},
      {"min objective", ZLM_OBJECTIVE_SENSE_MINIMIZE, -1, {1, 2, 1}, ZLM_RES_ERR_OBJ_Q_NOT_PSD},
      {"max objective", ZLM_OBJECTIVE_SENSE_MAXIMIZE, -1, {1, 0, 1}, ZLM_RES_ERR_OBJ_Q_NOT_NSD},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLM_deletetask(&task);
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
    vars(2);
    ASSERT_EQ(ZLM_putobjsense(task, c.sense), 0);
    const int32_t qi[] = {0, 1, 1}, qj[] = {0, 0, 1};
    if (c.bk < 0) {
      ASSERT_EQ(ZLM_putqobj(task, 3, qi, qj, c.q.data()), 0);
    } else {
      ASSERT_EQ(ZLM_appendcons(task, 1), 0);
      ASSERT_EQ(ZLM_putconbound(task, 0, c.bk, c.bk == ZLM_BK_UP ? -1e30 : 1.0,
                                c.bk == ZLM_BK_LO ? 1e30 : (c.bk == ZLM_BK_FX ? 1.0 : 2.0)),
                0);
      ASSERT_EQ(ZLM_putqconk(task, 0, 3, qi, qj, c.q.data()), 0);
    }
    qoconict p;
    EXPECT_EQ(zolmaqo_buildconic(task, 1, 1, 1, &p), c.code);
    zolmaqo_freeconic(&p);
    // Through the optimize entry: the same code, no interior solution.
    EXPECT_EQ(ZLM_optimize(task), c.code);
    EXPECT_FALSE(zolmasol_isdefined(task, ZLM_SOL_ITR));
  }
}

TEST_F(QoConicTest, ConicTaskCarriesIntegerSolution)
{
  vars(1);
  ASSERT_EQ(ZLM_putvartype(task, 0, ZLM_VAR_TYPE_INT), 0);
  const int32_t qi[] = {0};
  const double qv[] = {1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  const double x = 2.0;
  const int32_t skx = ZLM_SK_SUPBAS;
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, &skx, nullptr, nullptr, &x, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  ZLMtask_t t = nullptr;
  ASSERT_EQ(zolmaqo_makeconictask(task, &t), 0);
  int32_t m = 0, n = 0, type = -1;
  int64_t numacc = 0;
  ZLM_getnumcon(t, &m);
  ZLM_getnumvar(t, &n);
  ZLM_getnumacc(t, &numacc);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(numacc, 1);
  ZLM_getvartype(t, 0, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_INT);
  ZLM_getvartype(t, 3, &type);
  EXPECT_EQ(type, ZLM_VAR_TYPE_CONT);
  std::vector<double> xx(4), xc(1);
  std::vector<int32_t> skc(1);
  ASSERT_EQ(ZLM_getxx(t, ZLM_SOL_ITG, xx.data()), 0);
  ASSERT_EQ(ZLM_getxc(t, ZLM_SOL_ITG, xc.data()), 0);
  ASSERT_EQ(ZLM_getskc(t, ZLM_SOL_ITG, skc.data()), 0);
  EXPECT_EQ(xx, (std::vector<double>{2.0, 1.0, 2.0, 2.0}));  // x1, u, t, y1
  EXPECT_EQ(xc[0], 0.0);
  EXPECT_EQ(skc[0], ZLM_SK_FIX);
  ZLM_deletetask(&t);
}

TEST_F(QoConicTest, ConicTaskLowerBoundedConstraint)
{
  vars(1);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, -5.0, 1e30), 0);
  const int32_t qi[] = {0};
  const double qv[] = {-1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qi, qv), 0);
  const double x = 0.0;
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, &x, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  ZLMtask_t t = nullptr;
  ASSERT_EQ(zolmaqo_makeconictask(task, &t), 0);
  std::vector<double> xx(4), xc(2);
  ASSERT_EQ(ZLM_getxx(t, ZLM_SOL_ITG, xx.data()), 0);
  ASSERT_EQ(ZLM_getxc(t, ZLM_SOL_ITG, xc.data()), 0);
  EXPECT_EQ(xx[2], 5.0);  // t = a_i - b
  EXPECT_EQ(xc[0], -5.0);
  ZLM_deletetask(&t);
}

// Short of memory at every allocation in turn: ZLM_RES_ERR_SPACE, a new
// task made before the failure stays with the caller, and nothing leaks.
TEST_F(QoConicTest, ConicTaskShortOfMemory)
{
  vars(2);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, -5.0, 1e30), 0);
  const int32_t qi[] = {0, 1, 1}, qj[] = {0, 0, 1};
  const double qv[] = {-2.0, -1.0, -2.0}, x[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 3, qi, qj, qv), 0);
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv + 2), 0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putsolution(task, ZLM_SOL_ITG, nullptr, nullptr, nullptr, nullptr, x, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  int64_t shortages = 0;
  for (int64_t k = 0; k < 5000; ++k) {
    ZLMtask_t src = nullptr, t = nullptr;
    ASSERT_EQ(ZLM_clonetask(task, &src), 0);
    memman *mm = src->sys->mm;
    mm->alloclimit = shortmem_blocksmade(mm) + k;
    const int32_t r = zolmaqo_makeconictask(src, &t);
    mm->alloclimit = -1;
    if (t) ASSERT_EQ(ZLM_deletetask(&t), 0);
    ASSERT_EQ(ZLM_deletetask(&src), 0);
    if (r == 0) break;
    EXPECT_EQ(r, ZLM_RES_ERR_SPACE) << k;
    ++shortages;
  }
  EXPECT_GT(shortages, 5);
}

// Quadratic tasks solved end to end through the optimize entry: optimal
// points, activities in task terms, duals and objective items.
using QoOptimizeTest = QoConicTest;

TEST_F(QoOptimizeTest, UnconstrainedQuadraticObjective)
{
  vars(2);
  const int32_t qi[] = {0, 1};
  const double qv[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putqobj(task, 2, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  // Presolve off: the objective items come from the interior-point run.
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx[2];
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx), 0);
  EXPECT_NEAR(xx[0], -1.0, 1e-6);
  EXPECT_NEAR(xx[1], 0.0, 1e-6);
  double v = 0.0;
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  EXPECT_NEAR(v, -0.5, 1e-6);
  int32_t solsta = -1;
  ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
}

// Minimize 1/2 |x|^2 subject to x1 + x2 >= 2: the norm form (no linear
// part); x = (1, 1), objective 1 and the row dual 1 once scaled back by t.
TEST_F(QoOptimizeTest, NormFormObjectiveAndItsDual)
{
  normform();
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx[2], y = 0.0, xc = 0.0, v = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx), 0);
  ASSERT_EQ(ZLM_gety(task, ZLM_SOL_ITR, &y), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, &xc), 0);
  EXPECT_NEAR(xx[0], 1.0, 1e-6);
  EXPECT_NEAR(xx[1], 1.0, 1e-6);
  EXPECT_NEAR(xc, 2.0, 1e-6);
  EXPECT_NEAR(y, 1.0, 1e-5);
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  EXPECT_NEAR(v, 1.0, 1e-6);
}

// Counts the conic progress calls and asks to stop from call number limit
// on (never when the limit is 0); the optimizer may report once more while
// it winds down.
struct stopcount {
  int32_t limit = 0, calls = 0;
};

ZLMint32t stopatcall(ZLMtask_t, void *handle, ZLMint32t code, const ZLMrealt *, const ZLMint32t *,
                     const ZLMint64t *)
{
  auto *s = static_cast<stopcount *>(handle);
  if (code != ZLM_CALLBACK_CONIC) return 0;
  ++s->calls;
  return s->limit > 0 && s->calls >= s->limit ? 1 : 0;
}

// Both conic optimizers answer to the progress function from their first
// iteration on (their factorization set-up is never stopped): the norm-form
// task is solved without a stop; a stop asked at the first call (the first
// iteration's report, before any factorization) or a time limit of zero
// ends the run there with the matching response and a solution that is not
// called optimal; a stop asked later ends it after some iterations.
TEST_F(QoOptimizeTest, ConicOptimizersSolveAndStopWhenAsked)
{
  struct stopcase {
    int32_t stopat;  // progress call that asks to stop; 0: none
    double maxtime;  // -1: no limit
    ZLMrescodee expect;
    bool noiteration;  // the stop comes before the first iteration
  };
  const stopcase cases[] = {
      {0, -1.0, ZLM_RES_OK, false},
      {1, -1.0, ZLM_RES_TRM_USER_CALLBACK, true},
      {0, 0.0, ZLM_RES_TRM_MAX_TIME, true},
      {3, -1.0, ZLM_RES_TRM_USER_CALLBACK, false},
  };
  for (const int32_t linear : {0, 1})
    for (const stopcase &c : cases) {
      SCOPED_TRACE(testing::Message() << "linear-conic " << linear << " stop at " << c.stopat
                                      << " time limit " << c.maxtime);
      ASSERT_EQ(ZLM_deletetask(&task), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      normform();
      ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_NOT_IN_USE, linear), 0);
      ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_OPTIMIZER_MAX_TIME, c.maxtime), 0);
      stopcount count{c.stopat, 0};
      ASSERT_EQ(ZLM_putcallbackfunc(task, stopatcall, &count), 0);
      const ZLMrescodee r = ZLM_optimize(task);
      int32_t solsta = -1, iter = -1;
      ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
      ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iter), 0);
      EXPECT_EQ(r, c.expect);
      if (c.stopat > 0) EXPECT_LE(count.calls, c.stopat + 1);
      if (c.expect != ZLM_RES_OK) {
        EXPECT_NE(solsta, ZLM_SOL_STA_OPTIMAL);
        if (c.noiteration)
          EXPECT_EQ(iter, 0);
        else
          EXPECT_GT(iter, 0);
        continue;
      }
      EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
      double xx[2];
      ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, xx), 0);
      EXPECT_NEAR(xx[0], 1.0, 1e-6);
      EXPECT_NEAR(xx[1], 1.0, 1e-6);
    }
}

TEST_F(QoOptimizeTest, MaximizeUnderQuadraticConstraint)
{
  vars(1);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  ASSERT_EQ(ZLM_appendcons(task, 1), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_UP, -1e30, 4.0), 0);
  const int32_t qi[] = {0};
  const double qv[] = {1.0};
  ASSERT_EQ(ZLM_putqconk(task, 0, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx = 0.0, xc = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, &xx), 0);
  ASSERT_EQ(ZLM_getxc(task, ZLM_SOL_ITR, &xc), 0);
  EXPECT_NEAR(xx, 2.0 * std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(xc, 4.0, 1e-6);
}

// Maximize -1/2 x1^2 + x1: x1 = 1 and the objective 0.5 in task terms.
TEST_F(QoOptimizeTest, MaximizeConcaveObjective)
{
  vars(1);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  ASSERT_EQ(ZLM_putcj(task, 0, 1.0), 0);
  const int32_t qi[] = {0};
  const double qv[] = {-1.0};
  ASSERT_EQ(ZLM_putqobj(task, 1, qi, qi, qv), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  double xx = 0.0, v = 0.0;
  ASSERT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, &xx), 0);
  EXPECT_NEAR(xx, 1.0, 1e-6);
  ZLM_getdouinf(task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &v);
  EXPECT_NEAR(v, 0.5, 1e-6);
}

// Convex regression, minimize 1/2 |x - d|^2 over sequences with nonnegative
// second differences: its duals grow with the square of the length, so a
// conic point that meets the front end's tolerances can miss the task's own
// gap test. With that test at the plain tolerance (near factor 1) the
// answer reported as optimal is one by the independent checker. The free
// variables sit in the objective's cone (scaled columns, no rows), and the
// answer missed the plain test until it was moved onto the epigraph's duals
// on those columns too, and was solved again with tighter tolerances. Now
// the first answer holds, and a task is solved once in any case.
TEST_F(QoOptimizeTest, LargeDualsMeetTheTaskTestInOneRun)
{
  ASSERT_NO_FATAL_FAILURE(zolmatest::convexregression(task, 500));
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, 1.0), 0);
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), 0);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-8);
  EXPECT_LE(c.pviol, 1e-8);
  EXPECT_LE(std::fabs(c.pobj - c.dobj), 1e-8 * std::fabs(c.pobj));
  int32_t iterations = 0;
  ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &iterations);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, 1000.0), 0);
  ASSERT_EQ(ZLM_optimize(task), 0);
  int32_t once = 0;
  ZLM_getintinf(task, ZLM_IINF_INTPNT_ITER, &once);
  EXPECT_EQ(iterations, once);  // no second run at the plain tolerance
}

// Without presolve the free variables of the convex regression sit in one
// long cone (the objective's, where the driver places them), whose low-rank
// columns reach every row. The
// linear-conic optimizer's factorization keeps them out of the sparse factor
// as dense columns: the factor stays of the order of the rows, where their
// images in the normal matrix would make it full (about m^2/2 entries).
TEST_F(QoOptimizeTest, LinearConicFactorKeepsALongConeOutOfTheSparseFactor)
{
  const int32_t n = 3000;
  ASSERT_NO_FATAL_FAILURE(zolmatest::convexregression(task, n));
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_NOT_IN_USE, 1), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_INTPNT_MAX_ITERATIONS, 1), 0);
  ZLM_optimize(task);
  ZLMint64t nz = -1;
  ASSERT_EQ(ZLM_getlintinf(task, ZLM_LIINF_INTPNT_FACTOR_NUM_NZ, &nz), 0);
  EXPECT_GT(nz, 0);
  EXPECT_LT(nz, 40 * static_cast<ZLMint64t>(n));
  int32_t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  EXPECT_NE(solsta, ZLM_SOL_STA_OPTIMAL);  // one iteration is not enough
}

// A singular positive semidefinite objective, Q = B^T B with B wider than
// tall, is convex: it is solved, not refused as not positive semidefinite.
// Its answer in the primal conic form ends with a gap on the task of about
// 40 times the gap tolerance (the epigraph's duals meet Q x only to the
// square root of the final complementarity, and tighter tolerances give the
// same point), so it may be reported unknown rather than optimal.
TEST_F(QoOptimizeTest, SingularSemidefiniteObjectiveIsSolved)
{
  const int32_t rows = 300, n = 400;
  vars(n);
  uint64_t seed = 99;
  auto next = [&seed]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  std::vector<double> Q(static_cast<size_t>(n) * n, 0.0);
  for (int32_t r = 0; r < rows; ++r) {
    std::vector<std::pair<int32_t, double>> b;
    const int32_t base = static_cast<int32_t>(next() * (n - 8));
    for (int32_t k = 0; k < 4; ++k) b.emplace_back(base + k, (2.0 * next() - 1.0) * 100.0);
    b.emplace_back(static_cast<int32_t>(next() * n), 2.0 * next() - 1.0);
    for (const auto &x : b)
      for (const auto &y : b) Q[x.first * n + y.first] += x.second * y.second;
  }
  std::vector<int32_t> qi, qj;
  std::vector<double> qv;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j <= i; ++j)
      if (Q[i * n + j] != 0.0) {
        qi.push_back(i);
        qj.push_back(j);
        qv.push_back(Q[i * n + j]);
      }
  ASSERT_EQ(ZLM_putqobj(task, static_cast<int32_t>(qv.size()), qi.data(), qj.data(), qv.data()), 0);
  // Bounded below by the box, which the linear part pushes against.
  for (int32_t j = 0; j < n; ++j) {
    ASSERT_EQ(ZLM_putvarbound(task, j, ZLM_BK_RA, -1.0, 1.0), 0);
    ASSERT_EQ(ZLM_putcj(task, j, 2.0 * next() - 1.0), 0);
  }
  const zolmatest::Problem p = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  const zolmatest::Solution s = zolmatest::fetch(task, p);
  ASSERT_TRUE(s.solsta == ZLM_SOL_STA_OPTIMAL || s.solsta == ZLM_SOL_STA_UNKNOWN) << s.solsta;
  const zolmatest::Check c = zolmatest::check(p, s, 1.0, 1e-6);
  EXPECT_LE(c.pviol, 1e-6);
  EXPECT_NEAR(c.pobj, c.dobj, 1e-5 * (1.0 + std::fabs(c.pobj)));
}

// Quadratic problems solved in the primal conic form, with and without
// presolve: the run's duals satisfy their equations with the epigraph
// cone's dual in place of F x, which agree only to the square root of the
// final complementarity (HS21 ended 1.5e-5 off in its reduced costs,
// CVXQP1_S 2e-4). The driver moves x onto the cone's dual and recomputes the
// duals from Q x, and the checker finds reduced costs that hold to the run's
// own order of tolerance.
TEST_F(QoOptimizeTest, PrimalFormDualsHoldOnTheQuadraticProblem)
{
  struct Case {
    const char *file;
    double optimum;
  };
  const Case cases[] = {{"HS21.QPS.gz", -9.9960000e+01}, {"CVXQP1_S.QPS.gz", 1.1590718e+04}};
  for (const Case &c : cases)
    for (const bool presolve : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (presolve ? " presolve" : " no presolve"));
      ZLMtask_t t = nullptr;
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
      const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + c.file;
      ASSERT_EQ(ZLM_readdata(t, path.c_str()), 0) << path;
      ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_PRIMAL), 0);
      if (!presolve) ASSERT_EQ(ZLM_putintparam(t, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
      const zolmatest::Problem p = zolmatest::gather(t);
      ASSERT_EQ(ZLM_optimize(t), 0);
      const zolmatest::Solution s = zolmatest::fetch(t, p);
      EXPECT_EQ(s.solsta, ZLM_SOL_STA_OPTIMAL);
      const zolmatest::Check r = zolmatest::check(p, s, 1.0, 1e-6);
      double cmax = 0.0;
      for (const double v : p.c) cmax = std::max(cmax, std::fabs(v));
      const double scale = 1.0 + std::fabs(c.optimum);
      EXPECT_NEAR(r.pobj, c.optimum, 1e-6 * scale);
      EXPECT_NEAR(r.dobj, c.optimum, 1e-6 * scale);
      EXPECT_LE(r.pviol, 1e-6 * (1.0 + std::fabs(c.optimum)));
      EXPECT_LE(r.dviol, 1e-7 * (1.0 + cmax + r.qxmax)) << r.dviol;
      ASSERT_EQ(ZLM_deletetask(&t), 0);
    }
}

}  // namespace
