// Disjunctive constraints in the mixed-integer optimizer: small problems
// whose optimum is known, with and without integer variables, judged by the
// shared checker on the task itself (rows, bounds, integrality and the
// disjunctions); an infeasible disjunction, an empty one, and one whose
// term needs an unbounded big-M.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cmio/mioload.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// A term: expressions sum_k coef_k x_{var_k} + g in one domain each.
struct Expr {
  std::vector<int32_t> var;
  std::vector<double> coef;
  int32_t domain;  // ZLM_DOMAIN_RZERO, _RPLUS, _RMINUS or _R
  double g = 0.0;
};
using Term = std::vector<Expr>;

void adddjc(ZLMtask_t task, const std::vector<Term> &terms)
{
  std::vector<ZLMint64t> doms, afes, sizes;
  int64_t numafe = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &numafe), 0);
  for (const Term &t : terms) {
    sizes.push_back(static_cast<ZLMint64t>(t.size()));
    for (const Expr &e : t) {
      ZLMint64t d = -1;
      switch (e.domain) {
        case ZLM_DOMAIN_RZERO: ASSERT_EQ(ZLM_appendrzerodomain(task, 1, &d), 0); break;
        case ZLM_DOMAIN_RPLUS: ASSERT_EQ(ZLM_appendrplusdomain(task, 1, &d), 0); break;
        case ZLM_DOMAIN_RMINUS: ASSERT_EQ(ZLM_appendrminusdomain(task, 1, &d), 0); break;
        default: ASSERT_EQ(ZLM_appendrdomain(task, 1, &d), 0);
      }
      ASSERT_EQ(ZLM_appendafes(task, 1), 0);
      ASSERT_EQ(ZLM_putafefrow(task, numafe, static_cast<int32_t>(e.var.size()), e.var.data(),
                               e.coef.data()),
                0);
      ASSERT_EQ(ZLM_putafeg(task, numafe, e.g), 0);
      doms.push_back(d);
      afes.push_back(numafe++);
    }
  }
  int64_t k = 0;
  ASSERT_EQ(ZLM_getnumdjc(task, &k), 0);
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  ASSERT_EQ(ZLM_putdjc(task, k, static_cast<ZLMint64t>(doms.size()), doms.data(),
                       static_cast<ZLMint64t>(afes.size()), afes.data(), nullptr,
                       static_cast<ZLMint64t>(sizes.size()), sizes.data()),
            0);
}

using mioload::addvar;

class MioDjc : public EnvTaskTest {};

struct Case {
  const char *what;
  std::function<void(ZLMtask_t)> make;
  int32_t sense;
  double optimum;  // NaN: infeasible
};

TEST_F(MioDjc, SolvedThroughIndicatorRowsAndJudgedOnTheTask)
{
  const Case cases[] = {
      // x <= 2 and y >= 6, or x >= 7 and y <= 3, or x + y = 5, over [0,10]^2:
      // the largest x + y is 13 at (10, 3).
      {"three terms over continuous variables",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, 10.0, false);
         addvar(t, 1.0, 0.0, 10.0, false);
         adddjc(t, {{{{0}, {1.0}, ZLM_DOMAIN_RMINUS, -2.0}, {{1}, {1.0}, ZLM_DOMAIN_RPLUS, -6.0}},
                    {{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -7.0}, {{1}, {1.0}, ZLM_DOMAIN_RMINUS, -3.0}},
                    {{{0, 1}, {1.0, 1.0}, ZLM_DOMAIN_RZERO, -5.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MAXIMIZE, 13.0},
      // An integer x in [0, 10] with x <= 3 or x >= 8, and t >= |x - 5.4|:
      // x = 5 is cut off, x = 3 gives the least t, 2.4 (x = 8 gives 2.6).
      {"integer variable outside a gap",
       [](ZLMtask_t t) {
         addvar(t, 0.0, 0.0, 10.0, true);
         addvar(t, 1.0, -inf, inf, false);
         ASSERT_EQ(ZLM_appendcons(t, 2), 0);
         const int32_t sub[] = {0, 1};
         const double a0[] = {1.0, 1.0}, a1[] = {-1.0, 1.0};
         ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, a0), 0);
         ASSERT_EQ(ZLM_putarow(t, 1, 2, sub, a1), 0);
         ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_LO, 5.4, inf), 0);
         ASSERT_EQ(ZLM_putconbound(t, 1, ZLM_BK_LO, -5.4, inf), 0);
         adddjc(t, {{{{0}, {1.0}, ZLM_DOMAIN_RMINUS, -3.0}}, {{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -8.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, 2.4},
      // Two disjunctions and a free term (an R domain binds nothing).
      {"two disjunctions, one with a term without bounds",
       [](ZLMtask_t t) {
         addvar(t, -1.0, 0.0, 4.0, false);
         addvar(t, -1.0, 0.0, 4.0, false);
         adddjc(t, {{{{0}, {1.0}, ZLM_DOMAIN_RMINUS, -1.0}}, {{{1}, {1.0}, ZLM_DOMAIN_RMINUS, -1.0}}});
         adddjc(t, {{{{0, 1}, {1.0, 1.0}, ZLM_DOMAIN_RMINUS, -3.0}}, {{{0}, {1.0}, ZLM_DOMAIN_R}}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, -5.0},
      // x in [0, 1] with x >= 2 or x <= -1 has no point.
      {"infeasible disjunction",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, 1.0, false);
         adddjc(t, {{{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -2.0}}, {{{0}, {1.0}, ZLM_DOMAIN_RMINUS, 1.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, NAN},
      {"disjunction without terms",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, 1.0, false);
         adddjc(t, {});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, NAN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.make(task);
    ASSERT_EQ(ZLM_putobjsense(task, c.sense), 0);
    const zolmatest::Problem problem = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    int32_t prosta = 0, solsta = 0;
    ASSERT_EQ(ZLM_getprosta(task, ZLM_SOL_ITG, &prosta), 0);
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
    if (std::isnan(c.optimum)) {
      EXPECT_EQ(prosta, ZLM_PRO_STA_PRIM_INFEAS);
      continue;
    }
    ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Solution s = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    const zolmatest::Check r = zolmatest::check(problem, s, 1.0, 1e-6);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_LE(r.djcviol, 1e-6);
    EXPECT_LE(r.intviol, 1e-6);
    EXPECT_NEAR(r.pobj, c.optimum, 1e-6 * std::max(1.0, std::fabs(c.optimum)));
    int32_t numdjc = 0;
    ASSERT_EQ(ZLM_getintinf(task, ZLM_IINF_MIO_NUMDJC, &numdjc), 0);
    EXPECT_EQ(numdjc, static_cast<int32_t>(problem.djcs.size()));
  }
}

// Under a feasibility tolerance of 1e-9 a term x >= 5e-7 over x in [0, 10]
// is violated at x = 0 beyond the tolerance, so its indicator row is
// needed, however small its big-M: minimizing x gives 5e-7.
TEST_F(MioDjc, SmallBigMRowsFollowTheFeasibilityTolerance)
{
  addvar(task, 1.0, 0.0, 10.0, false);
  adddjc(task, {{{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -5e-7}}, {{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -20.0}}});
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_FEAS, 1e-9), 0);
  const zolmatest::Problem problem = zolmatest::gather(task);
  ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
  int32_t solsta = 0;
  ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
  ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
  const zolmatest::Solution s = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
  const zolmatest::Check r = zolmatest::check(problem, s, 1.0, 1e-9);
  EXPECT_LE(r.djcviol, 1e-9);
  EXPECT_NEAR(r.pobj, 5e-7, 1e-9);
}

// A term over a variable without the bound its big-M needs cannot become a
// row: the optimizer says so instead of guessing a big-M.
TEST_F(MioDjc, UnboundedBigMIsRefused)
{
  addvar(task, 1.0, -inf, inf, false);
  addvar(task, 1.0, 0.0, 1.0, true);
  adddjc(task, {{{{0}, {1.0}, ZLM_DOMAIN_RMINUS, -2.0}}, {{{0}, {1.0}, ZLM_DOMAIN_RPLUS, -7.0}}});
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_INTERNAL);
  ZLMbooleant defined = 1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
  EXPECT_FALSE(defined);
}

}  // namespace
