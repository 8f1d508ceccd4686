// Quadratic driver: how it judges its answers. An infeasibility certificate
// is kept only when it is one on the task's own data: with the
// infeasibility tolerance loosened to 1e-4 the optimizer's test passed at
// early iterates of feasible problems (HS21, QAFIRO, AUG3D, ...), while
// true certificates of both kinds and both senses, with a quadratic row or
// a singular objective, keep their status. An optimal answer of a run that
// converged is not refused because the near factor or the gap tolerance
// was set tighter than the checks of its answer on the task can show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/checker.h"
#include "common/envtask.h"
#include "qo_ray.h"
#include "zolma.h"

namespace {

// A task of its own per case, on one thread: the certificates and stalls
// these cases meet are those of the serial kernels.
struct Env : EnvTask {
  Env() { EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_NUM_THREADS, 1), 0); }
};

// The interior solution's status after an optimization that ended without
// an error: a stall is a termination code (QAFIRO at the gap tolerance 1e-12
// stalls at its last iterate with the generic BLAS kernels).
int32_t solve(ZLMtask_t task)
{
  const int32_t r = ZLM_optimize(task);
  EXPECT_TRUE(r == ZLM_RES_OK || r == ZLM_RES_TRM_STALL) << r;
  int32_t solsta = -1;
  EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &solsta), 0);
  return solsta;
}

void readpublic(ZLMtask_t task, const char *file)
{
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_READ_MPS_FORMAT, ZLM_MPS_FORMAT_RELAXED), 0);
  ASSERT_EQ(ZLM_readdata(task, (std::string(ZOLMA_TEST_DATA_DIR) + "/public/" + file).c_str()), 0)
      << file;
}

TEST(QoCertificate, FeasibleProblemsAreNotCalledInfeasible)
{
  for (const char *file : {"HS21.QPS.gz", "HS118.QPS.gz", "QAFIRO.QPS.gz", "CVXQP1_S.QPS.gz",
                           "AUG3D.QPS.gz", "LISWET1.QPS.gz"}) {
    Env e;
    readpublic(e.task, file);
    ASSERT_EQ(ZLM_putdouparam(e.task, ZLM_DPAR_INTPNT_QO_TOL_INFEAS, 1e-4), 0);
    const int32_t solsta = solve(e.task);
    EXPECT_NE(solsta, ZLM_SOL_STA_PRIM_INFEAS_CER) << file;
    EXPECT_NE(solsta, ZLM_SOL_STA_DUAL_INFEAS_CER) << file;
  }
}

// HS21 without its constant: min 0.01 x1^2 + x2^2 (optimum 0.04 at (2, 0))
// on 10 x1 - x2 >= 10, 2 <= x1 <= 50, -50 <= x2 <= 50, maximized as the
// negated objective, and turned infeasible or unbounded: a row that
// contradicts the first one (10 x1 - x2 <= 5), the objective as a quadratic
// row cut below the optimum (<= 0.03), or x2's square dropped from the
// objective for the linear -x2, x2 without its upper bound and the row
// turned to 10 x1 + x2 >= 10 (a ray with Q x = 0 along x2), also with the
// quadratic row 0.01 x1^2 <= 0.5 (Q_1 x = 0 along the ray as well).
enum class variant { contradicting, cut, unbounded, unboundedrow };

void buildhs21(ZLMtask_t task, variant v, bool maximize)
{
  const double s = maximize ? -1.0 : 1.0;
  const bool unbounded = v == variant::unbounded || v == variant::unboundedrow;
  ASSERT_EQ(ZLM_appendvars(task, 2), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 0, ZLM_BK_RA, 2.0, 50.0), 0);
  ASSERT_EQ(ZLM_putvarbound(task, 1, unbounded ? ZLM_BK_LO : ZLM_BK_RA, -50.0, 50.0), 0);
  if (unbounded) ASSERT_EQ(ZLM_putcj(task, 1, -s), 0);
  const int32_t qi[2] = {0, 1};
  const double qv[2] = {0.02, 2.0}, sqv[2] = {s * 0.02, s * 2.0};
  ASSERT_EQ(ZLM_putqobj(task, unbounded ? 1 : 2, qi, qi, sqv), 0);
  ASSERT_EQ(
      ZLM_putobjsense(task, maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE),
      0);
  ASSERT_EQ(ZLM_appendcons(task, v == variant::unbounded ? 1 : 2), 0);
  const double row[2] = {10.0, unbounded ? 1.0 : -1.0};
  ASSERT_EQ(ZLM_putarow(task, 0, 2, qi, row), 0);
  ASSERT_EQ(ZLM_putconbound(task, 0, ZLM_BK_LO, 10.0, 1e30), 0);
  if (v == variant::contradicting) {
    ASSERT_EQ(ZLM_putarow(task, 1, 2, qi, row), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 5.0), 0);
  } else if (v == variant::cut) {
    ASSERT_EQ(ZLM_putqconk(task, 1, 2, qi, qi, qv), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 0.03), 0);
  } else if (v == variant::unboundedrow) {
    ASSERT_EQ(ZLM_putqconk(task, 1, 1, qi, qi, qv), 0);
    ASSERT_EQ(ZLM_putconbound(task, 1, ZLM_BK_UP, -1e30, 0.5), 0);
  }
}

TEST(QoCertificate, TrueCertificatesAreKept)
{
  // At 1e-4 the cut ends at its fourth iterate with dual residuals of 1e-2
  // of its objective: no certificate at that tolerance, and rightly unknown.
  const struct {
    const char *name;
    variant v;
    int32_t expect;
  } cases[] = {
      {"contradicting row", variant::contradicting, ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"objective cut", variant::cut, ZLM_SOL_STA_PRIM_INFEAS_CER},
      {"unbounded", variant::unbounded, ZLM_SOL_STA_DUAL_INFEAS_CER},
      {"unbounded with a quadratic row", variant::unboundedrow, ZLM_SOL_STA_DUAL_INFEAS_CER},
  };
  for (const double tol : {1e-6, 1e-12})
    for (const bool maximize : {false, true})
      for (const auto &c : cases) {
        Env e;
        buildhs21(e.task, c.v, maximize);
        ASSERT_EQ(ZLM_putdouparam(e.task, ZLM_DPAR_INTPNT_QO_TOL_INFEAS, tol), 0);
        EXPECT_EQ(solve(e.task), c.expect) << c.name << (maximize ? ", max" : "") << " at " << tol;
      }
}

TEST(QoCertificate, ConvergedAnswersKeepTheirStatusUnderTightSettings)
{
  struct Case {
    const char *file;
    int32_t param;
    double value;
    double optimum;
  } cases[] = {
      {"QAFIRO.QPS.gz", ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, 1.0, -1.5907818},
      {"CVXQP1_S.QPS.gz", ZLM_DPAR_INTPNT_QO_TOL_NEAR_REL, 1.0, 1.1590718e4},
      {"QAFIRO.QPS.gz", ZLM_DPAR_INTPNT_QO_TOL_REL_GAP, 1e-12, -1.5907818},
  };
  for (const Case &c : cases) {
    Env e;
    readpublic(e.task, c.file);
    ASSERT_EQ(ZLM_putdouparam(e.task, c.param, c.value), 0);
    EXPECT_EQ(solve(e.task), ZLM_SOL_STA_OPTIMAL) << c.file;
    double obj = 0.0;
    ASSERT_EQ(ZLM_getprimalobj(e.task, ZLM_SOL_ITR, &obj), 0);
    EXPECT_NEAR(obj, c.optimum, 1e-6 * std::fabs(c.optimum)) << c.file;
  }
}

// An unbounded QCQP (x1 free with cost -2, and x2 with cost 2, lower the
// objective along the row) whose quadratic row
// 1e12 x0^2/2 + 2 x0 - x1 + x2 - x3 <= 5e11 - 3 with x0 = -1 is met with a
// slack of 1: against the row's size the problem looks as if it had no
// strictly feasible point, and without presolve the free and primal forms
// stalled on a certificate of primal ill-posedness whose duals missed the
// column of x0 by their own size on the task's data. No run may end on an
// ill-posedness certificate; a ray it ends on must be one on the task's
// data, and the other answer the data allow is unknown (so it ends, without
// presolve, under the generic BLAS kernels).
TEST(QoCertificate, AnIllPosedCertificateTheDataRefuseIsNotAnAnswer)
{
  for (const int32_t presolve : {ZLM_PRESOLVE_MODE_FREE, ZLM_PRESOLVE_MODE_OFF})
    for (const int32_t form : {ZLM_SOLVE_FREE, ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
      SCOPED_TRACE("presolve " + std::to_string(presolve) + " form " + std::to_string(form));
      Env e;
      const std::string file =
          std::string(ZOLMA_TEST_DATA_DIR) + "/qp/unbounded_qcqp_slack1_1055.lp";
      ASSERT_EQ(ZLM_readdata(e.task, file.c_str()), 0);
      ASSERT_EQ(ZLM_putintparam(e.task, ZLM_IPAR_LOG, 0), 0);
      ASSERT_EQ(ZLM_putintparam(e.task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_putintparam(e.task, ZLM_IPAR_SOLVE_FORM, form), 0);
      const zolmatest::Problem p = zolmatest::gather(e.task);
      const int32_t solsta = solve(e.task);
      ASSERT_TRUE(solsta == ZLM_SOL_STA_DUAL_INFEAS_CER || solsta == ZLM_SOL_STA_UNKNOWN) << solsta;
      if (solsta != ZLM_SOL_STA_DUAL_INFEAS_CER) continue;
      expectimprovingray(p, zolmatest::fetch(e.task, p));
    }
}

}  // namespace
