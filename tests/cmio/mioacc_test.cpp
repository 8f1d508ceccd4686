// Affine conic constraints in the mixed-integer optimizer. Rows given as
// constraints of linear domains are searched as the rows they are: a
// MIPLIB problem whose rows are moved into such constraints presolves to
// the same problem and reaches the same optimum. Cones over affine
// expressions reach the optimum of the same model written with
// auxiliary variables, also beside a cone that stays an affine conic
// constraint. Every answer is judged by the shared checker on the task.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cmio/include/mioacc.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"
#include "zolma/zolmainfo.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::addvar;

// Appends the affine expression sum coef_k x_{var_k} + g; its index.
int64_t addafe(ZLMtask_t task, const std::vector<int32_t> &var, const std::vector<double> &coef,
               double g)
{
  int64_t f = 0;
  EXPECT_EQ(ZLM_getnumafe(task, &f), 0);
  EXPECT_EQ(ZLM_appendafes(task, 1), 0);
  EXPECT_EQ(ZLM_putafefrow(task, f, static_cast<int32_t>(var.size()), var.data(), coef.data()), 0);
  EXPECT_EQ(ZLM_putafeg(task, f, g), 0);
  return f;
}

void addacc(ZLMtask_t task, int64_t domain, const std::vector<int64_t> &afes,
            const std::vector<double> &b)
{
  EXPECT_EQ(ZLM_appendacc(task, domain, static_cast<int64_t>(afes.size()), afes.data(),
                          b.empty() ? nullptr : b.data()),
            0);
}

// Moves every row of the task into affine conic constraints of linear
// domains (a ranged row into a lower and an upper one).
void rowstoaccs(ZLMtask_t task)
{
  int32_t m = 0, n = 0;
  ASSERT_EQ(ZLM_getnumcon(task, &m), 0);
  ASSERT_EQ(ZLM_getnumvar(task, &n), 0);
  std::vector<int32_t> sub(n);
  std::vector<double> val(n);
  for (int32_t i = 0; i < m; ++i) {
    int32_t nz = 0, bk = 0;
    double bl = 0.0, bu = 0.0;
    ASSERT_EQ(ZLM_getarow(task, i, &nz, sub.data(), val.data()), 0);
    ASSERT_EQ(ZLM_getconbound(task, i, &bk, &bl, &bu), 0);
    const std::vector<int32_t> s(sub.begin(), sub.begin() + nz);
    const std::vector<double> v(val.begin(), val.begin() + nz);
    int64_t d = 0;
    if (bk == ZLM_BK_FX) {
      ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &d), 0);
      addacc(task, d, {addafe(task, s, v, 0.0)}, {bl});
    }
    if (bk == ZLM_BK_LO || bk == ZLM_BK_RA) {
      ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &d), 0);
      addacc(task, d, {addafe(task, s, v, 0.0)}, {bl});
    }
    if (bk == ZLM_BK_UP || bk == ZLM_BK_RA) {
      // As a x - bu <= 0, with the constant in the expression.
      ASSERT_EQ(ZLM_appendrminusdomain(task, 1, &d), 0);
      addacc(task, d, {addafe(task, s, v, -bu)}, {});
    }
  }
  std::vector<int32_t> all(m);
  for (int32_t i = 0; i < m; ++i) all[i] = i;
  ASSERT_EQ(ZLM_removecons(task, m, all.data()), 0);
}

struct Answer {
  double obj = NAN;
  int32_t presolvedrows = -1;
};

// Solves to a tight gap and judges the integer solution on the task.
Answer solve(ZLMtask_t task)
{
  Answer a;
  EXPECT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-9), 0);
  EXPECT_EQ(ZLM_putintparam(task, ZLM_IPAR_LOG, 0), 0);
  const zolmatest::Problem problem = zolmatest::gather(task);
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  int32_t solsta = 0;
  EXPECT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  EXPECT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  if (solsta != ZLM_SOL_STA_INTEGER_OPTIMAL) return a;
  const zolmatest::Solution s = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
  const zolmatest::Check r = zolmatest::check(problem, s, 1.0, 1e-6);
  EXPECT_LE(r.pviol, 1e-6);
  EXPECT_TRUE(r.pcone);
  EXPECT_LE(r.intviol, 1e-6);
  EXPECT_EQ(s.xx.size(), problem.c.size());
  a.obj = r.pobj;
  EXPECT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_PRESOLVED_NUMCON, &a.presolvedrows), 0);
  return a;
}

class MioAcc : public EnvTaskTest {};

TEST_F(MioAcc, RowsOfLinearDomainsAreSearchedAsRows)
{
  for (const char *file : {"p0033.mps.gz", "lseu.mps.gz", "egout.mps.gz", "mod008.mps.gz"}) {
    SCOPED_TRACE(file);
    const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/miplib3/" + file;
    EnvTask rows, accs;
    ASSERT_EQ(ZLM_readdata(rows.task, path.c_str()), 0);
    ASSERT_EQ(ZLM_readdata(accs.task, path.c_str()), 0);
    rowstoaccs(accs.task);
    const Answer a = solve(rows.task), b = solve(accs.task);
    EXPECT_NEAR(b.obj, a.obj, 1e-7 * std::max(1.0, std::fabs(a.obj)));
    // The presolved problem holds the same rows: none is hidden in a
    // constraint the search cannot read.
    EXPECT_EQ(b.presolvedrows, a.presolvedrows);
    EXPECT_GT(b.presolvedrows, 0);
  }
}

// The integer point nearest to (0.4, 1.6) in [0, 3]^2, by the distance t:
// (0, 2) at t = sqrt(0.32); with x_1 + x_2 <= 1 as a constraint of a
// linear domain, (0, 1) at t = sqrt(0.52). Written with the cone over the
// expressions (t, x_1 - 0.4, x_2 - 1.6), and over auxiliary variables.
TEST_F(MioAcc, ConesOverExpressionsMeetTheirAuxiliaryForm)
{
  struct Case {
    const char *what;
    bool cut;
    double optimum;
  };
  const Case cases[] = {{"nearest point", false, std::sqrt(0.32)},
                        {"nearest point under a row", true, std::sqrt(0.52)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EnvTask expr, aux;
    for (ZLMtask_t t : {expr.task, aux.task}) {
      addvar(t, 0.0, 0.0, 3.0, true);
      addvar(t, 0.0, 0.0, 3.0, true);
      addvar(t, 1.0, 0.0, inf, false);
      if (c.cut) {
        int64_t d = 0;
        ASSERT_EQ(ZLM_appendrminusdomain(t, 1, &d), 0);
        addacc(t, d, {addafe(t, {0, 1}, {1.0, 1.0}, 0.0)}, {1.0});
      }
    }
    int64_t q = 0;
    ASSERT_EQ(ZLM_appendquadraticconedomain(expr.task, 3, &q), 0);
    addacc(expr.task, q,
           {addafe(expr.task, {2}, {1.0}, 0.0), addafe(expr.task, {0}, {1.0}, -0.4),
            addafe(expr.task, {1}, {1.0}, 0.0)},
           {0.0, 0.0, 1.6});
    // The same with u = x_1 - 0.4 and v = x_2 - 1.6 as variables.
    addvar(aux.task, 0.0, -inf, inf, false);
    addvar(aux.task, 0.0, -inf, inf, false);
    ASSERT_EQ(ZLM_appendcons(aux.task, 2), 0);
    const int32_t s0[] = {0, 3}, s1[] = {1, 4};
    const double a[] = {1.0, -1.0};
    ASSERT_EQ(ZLM_putarow(aux.task, 0, 2, s0, a), 0);
    ASSERT_EQ(ZLM_putarow(aux.task, 1, 2, s1, a), 0);
    ASSERT_EQ(ZLM_putconbound(aux.task, 0, ZLM_BK_FX, 0.4, 0.4), 0);
    ASSERT_EQ(ZLM_putconbound(aux.task, 1, ZLM_BK_FX, 1.6, 1.6), 0);
    const int32_t members[] = {2, 3, 4};
    ASSERT_EQ(ZLM_appendcone(aux.task, ZLM_CT_QUAD, 0.0, 3, members), 0);
    const Answer e = solve(expr.task), x = solve(aux.task);
    EXPECT_NEAR(e.obj, c.optimum, 1e-6);
    EXPECT_NEAR(x.obj, c.optimum, 1e-6);
  }
}

// A power cone of three weights has no cone kind over variables and stays
// an affine conic constraint, before and after one that converts: the
// largest geometric mean of integers x_1 + x_2 + x_3 <= 7 is that of
// (2, 2, 3), 12^(1/3).
TEST_F(MioAcc, ConstraintThatStaysKeepsItsMeaning)
{
  for (int32_t k = 0; k < 3; ++k) addvar(task, 0.0, 0.0, 7.0, true);
  addvar(task, 1.0, -inf, inf, false);
  int64_t lin = 0, pow = 0;
  ASSERT_EQ(ZLM_appendrminusdomain(task, 1, &lin), 0);
  const double alpha[] = {1.0, 1.0, 1.0};
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 4, 3, alpha, &pow), 0);
  addacc(task, lin, {addafe(task, {0, 1, 2}, {1.0, 1.0, 1.0}, 0.0)}, {7.0});
  addacc(task, pow,
         {addafe(task, {0}, {1.0}, 0.0), addafe(task, {1}, {1.0}, 0.0),
          addafe(task, {2}, {1.0}, 0.0), addafe(task, {3}, {1.0}, 0.0)},
         {});
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  const Answer a = solve(task);
  EXPECT_NEAR(a.obj, std::cbrt(12.0), 1e-5);
  int64_t numacc = 0;
  ASSERT_EQ(ZLM_getnumacc(task, &numacc), 0);
  EXPECT_EQ(numacc, 2);
}

// NQL30 without integers, under the mixed-integer optimizer: the root's
// propagation bounds its free variables through the rows and the
// second-order cones, a relative 1e-9 outside what they imply, and the
// interior point stalls on the relaxation with those bounds under either
// presolve setting. The relaxation still ends at the continuous
// optimum (the CBLIB reference -0.94602405, met to 1e-5 relative).
TEST_F(MioAcc, ConicRootOnPropagatedBoundsReachesTheOptimum)
{
  const std::string path = std::string(ZOLMA_TEST_DATA_DIR) + "/cblib/nql30.cbf.gz";
  ASSERT_EQ(ZLM_readdata(task, path.c_str()), 0);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_OPTIMIZER, ZLM_OPTIMIZER_MIXED_INT), 0);
  const Answer a = solve(task);
  EXPECT_NEAR(a.obj, -0.9460240520770835, 1e-5);
}

}  // namespace

// The solution carried back from the reformulation is judged on the task's
// cones relative to the size of their terms: terms of 1e5 that cancel to
// activities near 1 may miss the cone by 2e-10 of their size, a point far
// outside it is refused however large the terms are.
TEST_F(MioAcc, TakebackJudgesConesOnTheSizeOfTheirTerms)
{
  const ZLMI_settings s = ZLMI_settings_create(0, 1, false, 0, 0);
  const struct {
    double big;      // the two cancelling terms' size
    double member;   // the cone member against a root of 1
    int32_t result;  // what the gap termination becomes
  } cases[] = {
      {1e5, 1.0 + 4e-5, ZLMI_RES_TRM_MIO_REL_GAP},  // refused by the constants' size alone
      {0.0, 1.0 + 4e-5, ZLMI_RES_TRM_INTERNAL_STOP},
      {1e5, 1e3, ZLMI_RES_TRM_INTERNAL_STOP},
  };
  for (const auto &c : cases) {
    ZLMtask_t t = nullptr;
    ASSERT_EQ(ZLM_maketask(env, 0, 0, &t), 0);
    for (int32_t k = 0; k < 3; ++k) addvar(t, 0.0, -inf, inf, false);
    int64_t quad = 0;
    ASSERT_EQ(ZLM_appendquadraticconedomain(t, 2, &quad), 0);
    // (x0 - x1, x2) in the cone: x0 - x1 >= |x2|.
    addacc(t, quad, {addafe(t, {0, 1}, {1.0, -1.0}, 0.0), addafe(t, {2}, {1.0}, 0.0)}, {});
    ZLMtask_t reformed = nullptr;
    ASSERT_EQ(ZLM_clonetask(t, &reformed), ZLM_RES_OK);
    const double x[3] = {c.big + 1.0, c.big, c.member};
    ASSERT_EQ(ZLM_putxx(reformed, ZLM_SOL_ITG, x), ZLM_RES_OK);
    zolmainfo_putiinf(reformed, ZLM_IINF_MIO_NUM_INT_SOLUTIONS, 1);
    EXPECT_EQ(ZLMI_acc_takeback(t, reformed, s, ZLMI_RES_TRM_MIO_REL_GAP), c.result)
        << c.big << " " << c.member;
    ZLM_deletetask(&reformed);
    ZLM_deletetask(&t);
  }
}
