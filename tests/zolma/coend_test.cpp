// Small conic problems solved end to end through ZLM_optimize. Each answer
// is checked independently: primal feasibility of the rows, bounds and
// cones from the task data, and the duality gap from c'x and the duals
// (y'b over the bound terms), not from the optimizer's own numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cotask_fixture.h"
#include "zolma.h"

namespace {

struct Task : CoTask {
  Task(int32_t numcon, int32_t numvar) : CoTask(numcon, numvar)
  {
    for (int32_t j = 0; j < numvar; ++j)
      EXPECT_EQ(ZLM_putvarbound(task, j, ZLM_BK_FR, 0.0, 0.0), 0);
    EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
  }
  std::vector<double> xx()
  {
    int32_t n = 0;
    EXPECT_EQ(ZLM_getnumvar(task, &n), 0);
    std::vector<double> x(n);
    EXPECT_EQ(ZLM_getxx(task, ZLM_SOL_ITR, x.data()), 0);
    return x;
  }
  int32_t solsta()
  {
    int32_t s = -1;
    EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITR, &s), 0);
    return s;
  }
  // Primal objective from the data.
  double cx()
  {
    const std::vector<double> x = xx();
    double v = 0.0;
    for (size_t j = 0; j < x.size(); ++j) {
      double cj = 0.0;
      EXPECT_EQ(ZLM_getcj(task, static_cast<int32_t>(j), &cj), 0);
      v += cj * x[j];
    }
    return v;
  }
};

TEST(ConicEndToEnd, SecondOrderConeWithFixedMembers)
{
  // minimize t subject to (t, x, y) in Q3, x = 3, y = 4: t = 5.
  for (int32_t form : {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL}) {
    Task t(0, 3);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 1, ZLM_BK_FX, 3.0, 3.0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 2, ZLM_BK_FX, 4.0, 4.0), 0);
    t.quadcone(0, 3);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SOLVE_FORM, form), 0);
    ASSERT_EQ(ZLM_optimize(t.task), 0) << form;
    EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << form;
    const std::vector<double> x = t.xx();
    EXPECT_NEAR(x[0], 5.0, 1e-6) << form;
    EXPECT_NEAR(x[1], 3.0, 1e-7);
    EXPECT_GE(x[0] + 1e-8, std::hypot(x[1], x[2]));
    int32_t dual = -1;
    ASSERT_EQ(ZLM_getintinf(t.task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
    EXPECT_EQ(dual, form == ZLM_SOLVE_DUAL ? 1 : 0);
  }
}

TEST(ConicEndToEnd, LinearProblemWithRowDuals)
{
  // minimize x + y subject to x + 2y >= 2, x, y >= 0: x = 0, y = 1, dual 0.5.
  for (int32_t sense : {ZLM_OBJECTIVE_SENSE_MINIMIZE, ZLM_OBJECTIVE_SENSE_MAXIMIZE}) {
    const double s = sense == ZLM_OBJECTIVE_SENSE_MINIMIZE ? 1.0 : -1.0;
    Task t(1, 2);
    ASSERT_EQ(ZLM_putcj(t.task, 0, s), 0);
    ASSERT_EQ(ZLM_putcj(t.task, 1, s), 0);
    ASSERT_EQ(ZLM_putobjsense(t.task, sense), 0);
    ASSERT_EQ(ZLM_putaij(t.task, 0, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putaij(t.task, 0, 1, 2.0), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_LO, 2.0, 0.0), 0);
    for (int32_t j = 0; j < 2; ++j) ASSERT_EQ(ZLM_putvarbound(t.task, j, ZLM_BK_LO, 0.0, 0.0), 0);
    ASSERT_EQ(ZLM_optimize(t.task), 0);
    EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    const std::vector<double> x = t.xx();
    EXPECT_NEAR(x[0], 0.0, 1e-6);
    EXPECT_NEAR(x[1], 1.0, 1e-6);
    EXPECT_GE(x[0] + 2 * x[1], 2.0 - 1e-7);
    double y = 0.0;
    ASSERT_EQ(ZLM_gety(t.task, ZLM_SOL_ITR, &y), 0);
    // Gap: c'x against the dual objective b'y (the other bounds are 0).
    EXPECT_NEAR(t.cx(), 2.0 * y, 1e-6);
    EXPECT_NEAR(y, s * 0.5, 1e-6);
  }
}

// An ACC over constants and variables: (g_0 + x_0, ...) in a domain.
void accwithconstants(ZLMtask_t task, int64_t dom, const std::vector<std::pair<int32_t, double>> &rows)
{
  int64_t first = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
  const int64_t n = static_cast<int64_t>(rows.size());
  ASSERT_EQ(ZLM_appendafes(task, n), 0);
  for (int64_t t = 0; t < n; ++t) {
    if (rows[t].first >= 0) ASSERT_EQ(ZLM_putafefentry(task, first + t, rows[t].first, 1.0), 0);
    ASSERT_EQ(ZLM_putafeg(task, first + t, rows[t].second), 0);
  }
  ASSERT_EQ(ZLM_appendaccseq(task, dom, n, first, nullptr), 0);
}

TEST(ConicEndToEnd, PowerAndRotatedConesWithConstantMembers)
{
  {
    // maximize z subject to (4, 9, z) in the power cone with weights (1, 3)
    // (normalised to 0.25, 0.75): z = 4^0.25 9^0.75 = sqrt(54).
    Task t(0, 1);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    ASSERT_EQ(ZLM_putobjsense(t.task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
    const double alpha[] = {1.0, 3.0};
    int64_t dom = 0;
    ASSERT_EQ(ZLM_appendprimalpowerconedomain(t.task, 3, 2, alpha, &dom), 0);
    accwithconstants(t.task, dom, {{-1, 4.0}, {-1, 9.0}, {0, 0.0}});
    // Without presolve the optimizer runs and reports the objective.
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_optimize(t.task), 0);
    EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    EXPECT_NEAR(t.xx()[0], std::sqrt(54.0), 1e-6);
    double pobj = 0.0;
    ASSERT_EQ(ZLM_getdouinf(t.task, ZLM_DINF_INTPNT_PRIMAL_OBJ, &pobj), 0);
    EXPECT_NEAR(pobj, std::sqrt(54.0), 1e-6);  // the task's sign, not the front end's
  }
  {
    // minimize y subject to (2, y, 3) in the rotated quadratic cone:
    // 2 * 2 * y >= 9, y = 2.25.
    Task t(0, 1);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    int64_t dom = 0;
    ASSERT_EQ(ZLM_appendrquadraticconedomain(t.task, 3, &dom), 0);
    accwithconstants(t.task, dom, {{-1, 2.0}, {0, 0.0}, {-1, 3.0}});
    ASSERT_EQ(ZLM_optimize(t.task), 0);
    EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
    EXPECT_NEAR(t.xx()[0], 2.25, 1e-6);
  }
}

TEST(ConicEndToEnd, ConstantConeMembersGiveAnInfeasibilityCertificate)
{
  // (3, x, 4) in Q3 cannot hold: 3 < |(x, 4)|.
  Task t(0, 1);
  int64_t dom = 0;
  ASSERT_EQ(ZLM_appendquadraticconedomain(t.task, 3, &dom), 0);
  accwithconstants(t.task, dom, {{-1, 3.0}, {0, 0.0}, {-1, 4.0}});
  ASSERT_EQ(ZLM_optimize(t.task), 0);
  int32_t prosta = -1;
  ASSERT_EQ(ZLM_getprosta(t.task, ZLM_SOL_ITR, &prosta), 0);
  EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
  EXPECT_EQ(t.solsta(), ZLM_SOL_STA_PRIM_INFEAS_CER);
  // The certificate: d in the dual cone (Q3 itself), F'd = d1 = 0 and
  // g'd = 3 d0 + 4 d2 < 0.
  double d[3];
  ASSERT_EQ(ZLM_getaccdoty(t.task, ZLM_SOL_ITR, 0, d), 0);
  EXPECT_GE(d[0] + 1e-8, std::hypot(d[1], d[2]));
  EXPECT_NEAR(d[1], 0.0, 1e-8);
  EXPECT_LT(3 * d[0] + 4 * d[2], 0.0);
}

TEST(ConicEndToEnd, TwoByTwoSemidefinite)
{
  // minimize <I, X> subject to <E, X> = 2, E with the single lower entry
  // (1,0) = 1 (so 2 X21 = 2): objective 2, X = [[1,1],[1,1]].
  Task t(1, 0);
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
  const int32_t ii[] = {0, 1}, jj[] = {0, 1}, ei[] = {1}, ej[] = {0};
  const double iv[] = {1.0, 1.0}, ev[] = {1.0};
  int64_t idm = 0, em = 0;
  ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 2, ii, jj, iv, &idm), 0);
  ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 1, ei, ej, ev, &em), 0);
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbarcj(t.task, 0, 1, &idm, &one), 0);
  ASSERT_EQ(ZLM_putbaraij(t.task, 0, 0, 1, &em, &one), 0);
  ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, 2.0, 2.0), 0);
  ASSERT_EQ(ZLM_optimize(t.task), 0);
  EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL);
  double barx[3];
  ASSERT_EQ(ZLM_getbarxj(t.task, ZLM_SOL_ITR, 0, barx), 0);
  EXPECT_NEAR(barx[0], 1.0, 1e-5);
  EXPECT_NEAR(barx[1], 1.0, 1e-5);
  EXPECT_NEAR(barx[2], 1.0, 1e-5);
  EXPECT_GE(barx[0] * barx[2] - barx[1] * barx[1], -1e-5);
  EXPECT_NEAR(2.0 * barx[1], 2.0, 1e-6);
  int32_t dual = -1;
  ASSERT_EQ(ZLM_getintinf(t.task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
  EXPECT_EQ(dual, 0);
}

TEST(ConicEndToEnd, SemidefiniteTaskAsksForTheDualAndIsSolvedAsPrimal)
{
  Task t(1, 0);
  const int32_t dim = 2;
  ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
  const int32_t ii[] = {0, 1}, jj[] = {0, 1};
  const double iv[] = {1.0, 1.0};
  int64_t idm = 0;
  ASSERT_EQ(ZLM_appendsparsesymmat(t.task, 2, 2, ii, jj, iv, &idm), 0);
  const double one = 1.0;
  ASSERT_EQ(ZLM_putbarcj(t.task, 0, 1, &idm, &one), 0);
  ASSERT_EQ(ZLM_putbaraij(t.task, 0, 0, 1, &idm, &one), 0);
  ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, 3.0, 3.0), 0);
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SOLVE_FORM, ZLM_SOLVE_DUAL), 0);
  ASSERT_EQ(ZLM_optimize(t.task), 0);
  int32_t dual = -1;
  ASSERT_EQ(ZLM_getintinf(t.task, ZLM_IINF_INTPNT_SOLVE_DUAL, &dual), 0);
  EXPECT_EQ(dual, 0);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(t.task, ZLM_SOL_ITR, &obj), 0);
  EXPECT_NEAR(obj, 3.0, 1e-6);
}

}  // namespace

namespace {

// The same problem solved as itself and through its conic dual gives the
// same primal values, duals and objective: rows and columns of every bound
// kind, a quadratic cone and a zero cone.
TEST(ConicEndToEnd, DualSolveMatchesPrimalSolve)
{
  struct Result {
    std::vector<double> xx, xc, y, slc, suc, slx, sux, snx;
    double obj = 0.0;
    int32_t dual = -1;
  } res[3];
  const int32_t forms[3] = {ZLM_SOLVE_PRIMAL, ZLM_SOLVE_DUAL, ZLM_SOLVE_FREE};
  for (int32_t f = 0; f < 3; ++f) {
    // min x0 + 2 x1 - x2 + x3 + t
    // s.t.  x0 + x1 >= 1          (LO)
    //       x1 + x2 <= 4          (UP)
    //       1 <= x0 - x3 <= 3     (RA)
    //       x2 + x3 = 2           (FX)
    //       x0 + x1 + x2 free     (FR)
    //       x0 in [0, 5], x1 >= 0, x2 <= 3, x3 free,
    //       (t, x3, x2) in a quadratic cone (t = x4), u = x5 in a zero cone.
    Task t(5, 6);
    const double c[] = {1, 2, -1, 1, 1, 0};
    for (int32_t j = 0; j < 6; ++j) ASSERT_EQ(ZLM_putcj(t.task, j, c[j]), 0);
    const int32_t ai[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    const int32_t aj[] = {0, 1, 1, 2, 0, 3, 2, 3, 0, 1, 2};
    const double av[] = {1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1};
    for (int32_t k = 0; k < 11; ++k) ASSERT_EQ(ZLM_putaij(t.task, ai[k], aj[k], av[k]), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_LO, 1, 0), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 1, ZLM_BK_UP, 0, 4), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 2, ZLM_BK_RA, 1, 3), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 3, ZLM_BK_FX, 2, 2), 0);
    ASSERT_EQ(ZLM_putconbound(t.task, 4, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 0, ZLM_BK_RA, 0, 5), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 1, ZLM_BK_LO, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 2, ZLM_BK_UP, 0, 3), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 3, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 4, ZLM_BK_FR, 0, 0), 0);
    ASSERT_EQ(ZLM_putvarbound(t.task, 5, ZLM_BK_FR, 0, 0), 0);
    const int32_t quad[] = {4, 3, 2}, zero[] = {5};
    ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_QUAD, 0.0, 3, quad), 0);
    ASSERT_EQ(ZLM_appendcone(t.task, ZLM_CT_ZERO, 0.0, 1, zero), 0);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_SOLVE_FORM, forms[f]), 0);
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
    ASSERT_EQ(ZLM_optimize(t.task), 0) << f;
    ASSERT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << f;
    Result &r = res[f];
    for (auto *v : {&r.xx, &r.slx, &r.sux, &r.snx}) v->resize(6);
    for (auto *v : {&r.xc, &r.y, &r.slc, &r.suc}) v->resize(5);
    ASSERT_EQ(ZLM_getxx(t.task, ZLM_SOL_ITR, r.xx.data()), 0);
    ASSERT_EQ(ZLM_getxc(t.task, ZLM_SOL_ITR, r.xc.data()), 0);
    ASSERT_EQ(ZLM_gety(t.task, ZLM_SOL_ITR, r.y.data()), 0);
    ASSERT_EQ(ZLM_getslc(t.task, ZLM_SOL_ITR, r.slc.data()), 0);
    ASSERT_EQ(ZLM_getsuc(t.task, ZLM_SOL_ITR, r.suc.data()), 0);
    ASSERT_EQ(ZLM_getslx(t.task, ZLM_SOL_ITR, r.slx.data()), 0);
    ASSERT_EQ(ZLM_getsux(t.task, ZLM_SOL_ITR, r.sux.data()), 0);
    ASSERT_EQ(ZLM_getsnx(t.task, ZLM_SOL_ITR, r.snx.data()), 0);
    r.obj = t.cx();
    ASSERT_EQ(ZLM_getintinf(t.task, ZLM_IINF_INTPNT_SOLVE_DUAL, &r.dual), 0);
  }
  EXPECT_EQ(res[0].dual, 0);
  EXPECT_EQ(res[1].dual, 1);
  EXPECT_NEAR(res[0].obj, res[1].obj, 1e-6);
  // The automatic choice solves one of the two forms to the same answer.
  EXPECT_NEAR(res[2].obj, res[0].obj, 1e-6);
  for (int32_t j = 0; j < 6; ++j) EXPECT_NEAR(res[2].xx[j], res[0].xx[j], 1e-5);
  auto same = [](const std::vector<double> &a, const std::vector<double> &b, const char *what) {
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-4) << what << " " << k;
  };
  same(res[0].xx, res[1].xx, "xx");
  // Row activities, the free row's included, in both solves and against x.
  same(res[0].xc, res[1].xc, "xc");
  for (int f = 0; f < 2; ++f)
    EXPECT_NEAR(res[f].xc[4], res[f].xx[0] + res[f].xx[1] + res[f].xx[2], 1e-7) << f;
  same(res[0].y, res[1].y, "y");
  same(res[0].slc, res[1].slc, "slc");
  same(res[0].suc, res[1].suc, "suc");
  same(res[0].slx, res[1].slx, "slx");
  same(res[0].sux, res[1].sux, "sux");
  same(res[0].snx, res[1].snx, "snx");
}

}  // namespace

namespace {

TEST(ConicEndToEnd, SemidefiniteAccOfAffineExpressions)
{
  // minimize x subject to svec([[x, 1], [1, x]]) = (x, sqrt2, x) in the
  // scaled-vector PSD cone: x >= 1. With presolve on and off.
  for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
    Task t(0, 1);
    ASSERT_EQ(ZLM_putcj(t.task, 0, 1.0), 0);
    int64_t dom = 0;
    ASSERT_EQ(ZLM_appendsvecpsdconedomain(t.task, 3, &dom), 0);
    accwithconstants(t.task, dom, {{0, 0.0}, {-1, std::sqrt(2.0)}, {0, 0.0}});
    ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
    ASSERT_EQ(ZLM_optimize(t.task), 0) << presolve;
    EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << presolve;
    EXPECT_NEAR(t.xx()[0], 1.0, 1e-6) << presolve;
    // The dual of the ACC lies in the PSD cone: svec^-1(d) is PSD.
    double d[3];
    ASSERT_EQ(ZLM_getaccdoty(t.task, ZLM_SOL_ITR, 0, d), 0);
    EXPECT_GE(d[0], -1e-7);
    EXPECT_GE(d[0] * d[2] - 0.5 * d[1] * d[1], -1e-6);
  }
}

}  // namespace

namespace {

TEST(ConicEndToEnd, FreeRowActivityCountsTheSemidefiniteTerms)
{
  // minimize 2x + tr(X) subject to x + tr(X) = 1, 0 <= x <= 1, and the free
  // row x + 9 X00. Blocks of order 1 and 2 are rewritten into plain variables
  // and a cone, order 3 stays a block: the free row's activity must hold the
  // matrix term in each case.
  for (int32_t dim : {1, 2, 3}) {
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_ON}) {
      Task t(2, 1);
      ASSERT_EQ(ZLM_putvarbound(t.task, 0, ZLM_BK_RA, 0.0, 1.0), 0);
      ASSERT_EQ(ZLM_putcj(t.task, 0, 2.0), 0);
      ASSERT_EQ(ZLM_appendbarvars(t.task, 1, &dim), 0);
      std::vector<int32_t> ii, jj;
      std::vector<double> iv;
      for (int32_t k = 0; k < dim; ++k) {
        ii.push_back(k);
        jj.push_back(k);
        iv.push_back(1.0);
      }
      const int32_t ei[] = {0}, ej[] = {0};
      const double ev[] = {9.0};
      int64_t idm = 0, em = 0;
      ASSERT_EQ(ZLM_appendsparsesymmat(t.task, dim, dim, ii.data(), jj.data(), iv.data(), &idm), 0);
      ASSERT_EQ(ZLM_appendsparsesymmat(t.task, dim, 1, ei, ej, ev, &em), 0);
      const double one = 1.0;
      ASSERT_EQ(ZLM_putbarcj(t.task, 0, 1, &idm, &one), 0);
      ASSERT_EQ(ZLM_putbaraij(t.task, 0, 0, 1, &idm, &one), 0);
      ASSERT_EQ(ZLM_putbaraij(t.task, 1, 0, 1, &em, &one), 0);
      ASSERT_EQ(ZLM_putaij(t.task, 0, 0, 1.0), 0);
      ASSERT_EQ(ZLM_putaij(t.task, 1, 0, 1.0), 0);
      ASSERT_EQ(ZLM_putconbound(t.task, 0, ZLM_BK_FX, 1.0, 1.0), 0);
      ASSERT_EQ(ZLM_putconbound(t.task, 1, ZLM_BK_FR, 0.0, 0.0), 0);
      ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_PRESOLVE_USE, presolve), 0);
      ASSERT_EQ(ZLM_optimize(t.task), 0) << dim << " " << presolve;
      EXPECT_EQ(t.solsta(), ZLM_SOL_STA_OPTIMAL) << dim << " " << presolve;
      std::vector<double> barx(static_cast<size_t>(dim * (dim + 1) / 2));
      ASSERT_EQ(ZLM_getbarxj(t.task, ZLM_SOL_ITR, 0, barx.data()), 0);
      double xc[2];
      ASSERT_EQ(ZLM_getxc(t.task, ZLM_SOL_ITR, xc), 0);
      const double x = t.xx()[0];
      EXPECT_NEAR(xc[1], x + 9.0 * barx[0], 1e-6) << dim << " " << presolve;
      EXPECT_NEAR(xc[0], 1.0, 1e-6) << dim << " " << presolve;
    }
  }
}

}  // namespace

namespace {

TEST(ConicEndToEnd, KernelFailureOnTheDirectionIsNotAUserStop)
{
  // A PSD block with an SVECPSD and a dual exponential ACC of constants,
  // whose run met a direction that was no number, refused by the
  // eigenvalue routine of the step length, and stopped as if asked to: it
  // ends at the optimum (229.13981, the run without presolve agrees).
  CoTask t(0, 0);
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/sdp/psd_dexp_kernelfail.jtask.gz";
  ASSERT_EQ(ZLM_readdata(t.task, path.c_str()), 0) << path;
  ASSERT_EQ(ZLM_putintparam(t.task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_CONIC), 0);
  int32_t trm = 0;
  ASSERT_EQ(ZLM_optimizetrm(t.task, &trm), 0);
  EXPECT_NE(trm, ZLM_RES_TRM_USER_CALLBACK);
  int32_t solsta = -1;
  ASSERT_EQ(ZLM_getsolsta(t.task, ZLM_SOL_ITR, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_OPTIMAL);
  double obj = 0.0;
  ASSERT_EQ(ZLM_getprimalobj(t.task, ZLM_SOL_ITR, &obj), 0);
  EXPECT_NEAR(obj, 229.13981, 1e-4);
}

}  // namespace
