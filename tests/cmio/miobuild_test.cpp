// The build of the mixed-integer problem from the task, seen from outside:
// small integer problems whose affine conic constraints bind the optimum
// (linear domains with constants in g and in b, a quadratic cone over
// shifted expressions, a maximization), solved through the optimize call
// and judged by the shared checker on the task itself; the objective sign
// of the entry; and the permutations of the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include "cmio/include/miocone.h"
#include "cmio/include/miodjc.h"
#include "cmio/include/mioprob.h"
#include "cmio/include/miores.h"
#include "cmio/include/miosett.h"
#include "cmio/include/mioutil.h"
#include "cmio/mioload.h"
#include "common/checker.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using mioload::addvar;

// Integers x, y in [0, 5] with x + y <= 5 and a free z that the
// objective maximizes.
void integerpairbelowfive(ZLMtask_t t)
{
  addvar(t, 0.0, 0.0, 5.0, true);
  addvar(t, 0.0, 0.0, 5.0, true);
  addvar(t, 1.0, -inf, inf, false);
  ASSERT_EQ(ZLM_appendcons(t, 1), 0);
  const int32_t sub[] = {0, 1};
  const double val[] = {1.0, 1.0};
  ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, val), 0);
  ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_UP, -inf, 5.0), 0);
}

// One expression of an ACC: sum_k coef_k x_{var_k} + g, and its entry of b.
struct Expr {
  std::vector<int32_t> var;
  std::vector<double> coef;
  double g = 0.0, b = 0.0;
};

// Appends an ACC on the domain over the expressions.
void addacc(ZLMtask_t task, int64_t domain, const std::vector<Expr> &exprs)
{
  int64_t first = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
  ASSERT_EQ(ZLM_appendafes(task, static_cast<int64_t>(exprs.size())), 0);
  std::vector<int64_t> afes;
  std::vector<double> b;
  for (const Expr &e : exprs) {
    const int64_t f = first + static_cast<int64_t>(afes.size());
    ASSERT_EQ(
        ZLM_putafefrow(task, f, static_cast<int32_t>(e.var.size()), e.var.data(), e.coef.data()),
        0);
    ASSERT_EQ(ZLM_putafeg(task, f, e.g), 0);
    afes.push_back(f);
    b.push_back(e.b);
  }
  ASSERT_EQ(ZLM_appendacc(task, domain, static_cast<int64_t>(afes.size()), afes.data(), b.data()),
            0);
}

int64_t linear(ZLMtask_t task, int32_t type, int64_t n)
{
  int64_t d = -1;
  switch (type) {
  case ZLM_DOMAIN_RZERO: EXPECT_EQ(ZLM_appendrzerodomain(task, n, &d), 0); break;
  case ZLM_DOMAIN_RPLUS: EXPECT_EQ(ZLM_appendrplusdomain(task, n, &d), 0); break;
  case ZLM_DOMAIN_RMINUS: EXPECT_EQ(ZLM_appendrminusdomain(task, n, &d), 0); break;
  default: EXPECT_EQ(ZLM_appendrdomain(task, n, &d), 0);
  }
  return d;
}

class MioBuild : public EnvTaskTest {};

struct Case {
  const char *what;
  std::function<void(ZLMtask_t)> make;
  int32_t sense;
  double optimum;
};

TEST_F(MioBuild, ConicRowsBindTheIntegerOptimum)
{
  const Case cases[] = {
      // -2x - 3y + 12.5 >= 0 over integers in [0, 10]: the most x + y is 6
      // at (6, 0); the relaxation reaches 6.25.
      {"non-negative row with a constant",
       [](ZLMtask_t t) {
         addvar(t, -1.0, 0.0, 10.0, true);
         addvar(t, -1.0, 0.0, 10.0, true);
         addacc(t, linear(t, ZLM_DOMAIN_RPLUS, 1), {{{0, 1}, {-2.0, -3.0}, 12.5, 0.0}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, -6.0},
      // The same row maximized.
      {"maximization",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, 10.0, true);
         addvar(t, 1.0, 0.0, 10.0, true);
         addacc(t, linear(t, ZLM_DOMAIN_RPLUS, 1), {{{0, 1}, {-2.0, -3.0}, 12.5, 0.0}});
       },
       ZLM_OBJECTIVE_SENSE_MAXIMIZE, 6.0},
      // x + y - 7 - 0.5 <= 0 (g = -7, b = 0.5): the least -x - 2y is -14.
      {"non-positive row with g and b",
       [](ZLMtask_t t) {
         addvar(t, -1.0, 0.0, 10.0, true);
         addvar(t, -2.0, 0.0, 10.0, true);
         addacc(t, linear(t, ZLM_DOMAIN_RMINUS, 1), {{{0, 1}, {1.0, 1.0}, -7.0, 0.5}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, -14.0},
      // 2x - y - 1 = 0 and x - z = 0.5 + 0.5 (two rows in one ACC): the
      // least x + y + z is at x = 1, y = 1, z = 0.
      {"zero rows",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, 10.0, true);
         addvar(t, 1.0, 0.0, 10.0, true);
         addvar(t, 1.0, 0.0, 10.0, false);
         addacc(t, linear(t, ZLM_DOMAIN_RZERO, 2),
                {{{0, 1}, {2.0, -1.0}, -1.0, 0.0}, {{0, 2}, {1.0, -1.0}, -0.5, 0.5}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, 2.0},
      // A free row binds nothing.
      {"free row",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 1.0, 5.0, true);
         addacc(t, linear(t, ZLM_DOMAIN_R, 1), {{{0}, {1.0}, 3.0, 0.0}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, 1.0},
      // t >= ||(x - 0.5, y - 0.5)|| with x + y >= 3 over integers in [0, 3]:
      // (1, 2) and (2, 1) give sqrt(2.5).
      {"quadratic cone over shifted expressions",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, inf, false);
         addvar(t, 0.0, 0.0, 3.0, true);
         addvar(t, 0.0, 0.0, 3.0, true);
         ASSERT_EQ(ZLM_appendcons(t, 1), 0);
         const int32_t sub[] = {1, 2};
         const double val[] = {1.0, 1.0};
         ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, val), 0);
         ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_LO, 3.0, inf), 0);
         int64_t q = -1;
         ASSERT_EQ(ZLM_appendquadraticconedomain(t, 3, &q), 0);
         addacc(t, q, {{{0}, {1.0}, 0.0, 0.0}, {{1}, {1.0}, -0.5, 0.0}, {{2}, {1.0}, 0.0, 0.5}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, std::sqrt(2.5)},
      // t >= exp(x - 0.3) over an integer x in [1, 3]: exp(0.7) at x = 1.
      {"exponential cone over expressions",
       [](ZLMtask_t t) {
         addvar(t, 1.0, -inf, inf, false);
         addvar(t, 0.0, 1.0, 3.0, true);
         int64_t d = -1;
         ASSERT_EQ(ZLM_appendprimalexpconedomain(t, &d), 0);
         addacc(t, d, {{{0}, {1.0}, 0.0, 0.0}, {{}, {}, 1.0, 0.0}, {{1}, {1.0}, -0.3, 0.0}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, std::exp(0.7)},
      // z <= sqrt(x y) with x + y <= 5 over integers: sqrt(6) at (2, 3),
      // where the relaxation reaches 2.5.
      {"geometric mean cone",
       [](ZLMtask_t t) {
         integerpairbelowfive(t);
         int64_t d = -1;
         ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(t, 3, &d), 0);
         addacc(t, d, {{{0}, {1.0}}, {{1}, {1.0}}, {{2}, {1.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MAXIMIZE, std::sqrt(6.0)},
      // 2 sqrt(x y) >= |z| (the dual geometric mean cone) with x + y <= 5:
      // 2 sqrt(6) at (2, 3).
      {"dual geometric mean cone",
       [](ZLMtask_t t) {
         integerpairbelowfive(t);
         int64_t d = -1;
         ASSERT_EQ(ZLM_appenddualgeomeanconedomain(t, 3, &d), 0);
         addacc(t, d, {{{0}, {1.0}}, {{1}, {1.0}}, {{2}, {1.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MAXIMIZE, 2.0 * std::sqrt(6.0)},
      // A power cone of one left member, t >= ||(x, y)||, with x + y >= 3
      // over integers: sqrt(5) at (1, 2).
      {"power cone of one left member",
       [](ZLMtask_t t) {
         addvar(t, 1.0, 0.0, inf, false);
         addvar(t, 0.0, 0.0, 3.0, true);
         addvar(t, 0.0, 0.0, 3.0, true);
         ASSERT_EQ(ZLM_appendcons(t, 1), 0);
         const int32_t sub[] = {1, 2};
         const double val[] = {1.0, 1.0};
         ASSERT_EQ(ZLM_putarow(t, 0, 2, sub, val), 0);
         ASSERT_EQ(ZLM_putconbound(t, 0, ZLM_BK_LO, 3.0, inf), 0);
         const double alpha[] = {3.0};
         int64_t d = -1;
         ASSERT_EQ(ZLM_appendprimalpowerconedomain(t, 3, 1, alpha, &d), 0);
         addacc(t, d, {{{0}, {1.0}}, {{1}, {1.0}}, {{2}, {1.0}}});
       },
       ZLM_OBJECTIVE_SENSE_MINIMIZE, std::sqrt(5.0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.make(task);
    ASSERT_EQ(ZLM_putobjsense(task, c.sense), 0);
    const zolmatest::Problem problem = zolmatest::gather(task);
    ASSERT_EQ(ZLM_optimize(task), ZLM_RES_OK);
    int32_t solsta = 0;
    ASSERT_EQ(ZLM_getsolsta(task, ZLM_SOL_ITG, &solsta), 0);
    ASSERT_EQ(solsta, ZLM_SOL_STA_INTEGER_OPTIMAL);
    const zolmatest::Solution s = zolmatest::fetch(task, problem, ZLM_SOL_ITG);
    const zolmatest::Check r = zolmatest::check(problem, s, 1.0, 1e-6);
    EXPECT_LE(r.pviol, 1e-6);
    EXPECT_TRUE(r.pcone);
    EXPECT_LE(r.intviol, 1e-6);
    EXPECT_NEAR(r.pobj, c.optimum, 1e-5 * std::max(1.0, std::fabs(c.optimum)));
  }
}

// Two ACCs (a quadratic cone over three expressions of 1, 2 and 1
// nonzeros, a non-negative row of 2) and a DJC of two terms (one
// expression of 1 nonzero; two of 1 and 2): the counts of the build, and a
// task whose disjunction was not turned into rows is refused, not searched
// without it.
TEST_F(MioBuild, CountsConicRowsAndDisjunctionsAndRefusesAnUnconvertedDisjunction)
{
  for (int k = 0; k < 3; ++k) addvar(task, 1.0, 0.0, 4.0, true);
  int64_t q = -1;
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 3, &q), 0);
  addacc(task, q, {{{0}, {1.0}}, {{1, 2}, {1.0, 1.0}}, {{2}, {1.0}}});
  addacc(task, linear(task, ZLM_DOMAIN_RPLUS, 1), {{{0, 1}, {1.0, -1.0}, 1.0, 0.0}});
  ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  ZLMI_prob prob;
  std::vector<double> start;
  bool defined = true;
  ASSERT_EQ(miomain_buildprob(&settings, task, true, &prob, &start, &defined), ZLMI_RES_OK);
  EXPECT_FALSE(defined);
  EXPECT_EQ(prob.numvar, 3);

  int64_t first = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  const int32_t s0[] = {0}, s2[] = {1, 2};
  const double v1[] = {1.0}, v2[] = {1.0, 2.0};
  ASSERT_EQ(ZLM_putafefrow(task, first, 1, s0, v1), 0);
  ASSERT_EQ(ZLM_putafefrow(task, first + 1, 1, s0, v1), 0);
  ASSERT_EQ(ZLM_putafefrow(task, first + 2, 2, s2, v2), 0);
  const int64_t doms[] = {linear(task, ZLM_DOMAIN_RMINUS, 1), linear(task, ZLM_DOMAIN_RPLUS, 1),
                          linear(task, ZLM_DOMAIN_RZERO, 1)};
  const int64_t afes[] = {first, first + 1, first + 2}, sizes[] = {1, 2};
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  ASSERT_EQ(ZLM_putdjc(task, 0, 3, doms, 3, afes, nullptr, 2, sizes), 0);

  ZLMI_accdjccounts n;
  ASSERT_EQ(miomain_countaccdjc(task, &n), ZLMI_RES_OK);
  EXPECT_EQ(n.numacc, 2);
  EXPECT_EQ(n.accafe, 4);
  EXPECT_EQ(n.accnz, 2 + 3 + 2 + 3);
  EXPECT_EQ(n.numdjc, 1);
  EXPECT_EQ(n.djcterm, 2);
  EXPECT_EQ(n.djcafe, 3);
  EXPECT_EQ(n.djcimpl, 6);
  EXPECT_EQ(n.djcnz, 2 + 2 + 3);
  EXPECT_EQ(n.maxafe, 3);
  EXPECT_EQ(miomain_buildprob(&settings, task, false, &prob, &start, &defined),
            ZLMI_RES_ERR_MIO_INTERNAL);
}

// Conic rows over plain variables become cones of the problem where the
// model has their type: a power cone of one left member is the quadratic
// cone, geometric mean cones of three members are power cones of weight
// 1/2 and of two the quadratic cone; a geometric mean cone of four members
// and a row with a constant stay the relaxations'.
TEST_F(MioBuild, ConicRowsAsConesOfTheModel)
{
  for (int k = 0; k < 4; ++k) addvar(task, 0.0, 0.0, 4.0, false);
  const double alpha[] = {2.0};
  int64_t d = -1;
  ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 3, 1, alpha, &d), 0);
  addacc(task, d, {{{0}, {1.0}}, {{1}, {1.0}}, {{2}, {1.0}}});
  ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, 3, &d), 0);
  addacc(task, d, {{{1}, {1.0}}, {{2}, {1.0}}, {{3}, {1.0}}});
  ASSERT_EQ(ZLM_appenddualgeomeanconedomain(task, 3, &d), 0);
  addacc(task, d, {{{3}, {1.0}}, {{2}, {1.0}}, {{0}, {1.0}}});
  ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, 2, &d), 0);
  addacc(task, d, {{{0}, {1.0}}, {{1}, {1.0}}});
  ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, 4, &d), 0);
  addacc(task, d, {{{0}, {1.0}}, {{1}, {1.0}}, {{2}, {1.0}}, {{3}, {1.0}}});
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &d), 0);
  addacc(task, d, {{{0}, {1.0}}, {{1}, {1.0}, 0.5}});
  ZLMI_prob p;
  ASSERT_EQ(miomain_buildfromtask(task, &p), ZLMI_RES_OK);
  ASSERT_EQ(p.cones.size(), 4u);
  EXPECT_EQ(p.cones[0].type, ZLMI_PROBCONE_QUAD);
  EXPECT_TRUE(p.cones[0].params.empty());
  EXPECT_EQ(p.cones[1].type, ZLMI_PROBCONE_PRIMAL_POW);
  EXPECT_EQ(p.cones[1].params, std::vector<double>{0.5});
  EXPECT_EQ(p.cones[1].members, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(p.cones[2].type, ZLMI_PROBCONE_DUAL_POW);
  EXPECT_EQ(p.cones[2].params, std::vector<double>{0.5});
  EXPECT_EQ(p.cones[2].members, (std::vector<int32_t>{3, 2, 0}));
  EXPECT_EQ(p.cones[3].type, ZLMI_PROBCONE_QUAD);
  EXPECT_EQ(p.cones[3].members, (std::vector<int32_t>{0, 1}));
  bool all = true;
  ASSERT_EQ(ZLMI_prob_conicrowsascones(task, &all), ZLMI_RES_OK);
  EXPECT_FALSE(all);
}

// x <= 2, or x >= 7, or 2x = 16, at the start point x = 8: the second
// term is the first that the point meets, so its indicator starts at 1;
// the auxiliaries start at F x (without the constants).
TEST_F(MioBuild, DisjunctionStartsAtTheFirstTermThePointMeets)
{
  addvar(task, 1.0, 0.0, 10.0, false);
  int64_t first = 0;
  ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
  ASSERT_EQ(ZLM_appendafes(task, 3), 0);
  const int32_t sub[] = {0};
  const double one[] = {1.0}, two[] = {2.0};
  ASSERT_EQ(ZLM_putafefrow(task, first, 1, sub, one), 0);
  ASSERT_EQ(ZLM_putafeg(task, first, -2.0), 0);
  ASSERT_EQ(ZLM_putafefrow(task, first + 1, 1, sub, one), 0);
  ASSERT_EQ(ZLM_putafeg(task, first + 1, -7.0), 0);
  ASSERT_EQ(ZLM_putafefrow(task, first + 2, 1, sub, two), 0);
  ASSERT_EQ(ZLM_putafeg(task, first + 2, -16.0), 0);
  const int64_t doms[] = {linear(task, ZLM_DOMAIN_RMINUS, 1), linear(task, ZLM_DOMAIN_RPLUS, 1),
                          linear(task, ZLM_DOMAIN_RZERO, 1)};
  const int64_t afes[] = {first, first + 1, first + 2}, sizes[] = {1, 1, 1};
  ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
  ASSERT_EQ(ZLM_putdjc(task, 0, 3, doms, 3, afes, nullptr, 3, sizes), 0);
  ZLMtask_t clone = nullptr;
  ASSERT_EQ(ZLM_clonetask(task, &clone), 0);
  const ZLMI_settings settings = ZLMI_settings_create(0, 1, false, 0, ZLMI_NODESEL_AUTO);
  const std::vector<double> lb{0.0}, ub{10.0}, x{8.0};
  std::vector<double> start;
  bool unsupported = true;
  EXPECT_EQ(miomain_convertdjcs(task, settings, 1e6, lb, ub, &x, clone, &start, &unsupported),
            ZLMI_RES_OK);
  EXPECT_FALSE(unsupported);
  EXPECT_EQ(start, (std::vector<double>{0.0, 1.0, 0.0, 8.0, 8.0, 16.0}));
  int32_t n = 0;
  EXPECT_EQ(ZLM_getnumvar(clone, &n), 0);
  EXPECT_EQ(n, 1 + 6);
  ZLM_deletetask(&clone);
}

// A semidefinite conic row ([[x, 1], [1, z]] PSD) in an integer problem is
// refused with its code rather than searched without the row.
TEST_F(MioBuild, SemidefiniteConicRowIsRefused)
{
  addvar(task, 1.0, 0.0, 5.0, true);
  addvar(task, 1.0, 0.0, inf, false);
  int64_t d = -1;
  ASSERT_EQ(ZLM_appendsvecpsdconedomain(task, 3, &d), 0);
  addacc(task, d, {{{0}, {1.0}}, {{}, {}, std::sqrt(2.0), 0.0}, {{1}, {1.0}}});
  EXPECT_EQ(ZLM_optimize(task), ZLM_RES_ERR_GLOBAL_INV_CONIC_PROBLEM);
  ZLMbooleant defined = 1;
  ASSERT_EQ(ZLM_solutiondef(task, ZLM_SOL_ITG, &defined), 0);
  EXPECT_FALSE(defined);
}

TEST_F(MioBuild, ObjectiveSign)
{
  EXPECT_EQ(miomain_objsign(task), 1.0);
  ASSERT_EQ(ZLM_putobjsense(task, ZLM_OBJECTIVE_SENSE_MAXIMIZE), 0);
  EXPECT_EQ(miomain_objsign(task), -1.0);
}

// Four variables, three rows and two cones over them.
ZLMI_prob smallprob()
{
  const double obj[] = {1.0, 2.0, 3.0, 4.0}, lb[] = {0.0, -1.0, -2.0, -3.0};
  const double ub[] = {1.0, 2.0, 3.0, 4.0};
  const int64_t beg[] = {0, 2, 5}, end[] = {2, 5, 6};
  const int32_t ind[] = {0, 1, 1, 2, 3, 3};
  const double val[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
  const double rlo[] = {-1.0, -2.0, -3.0}, rup[] = {1.0, 2.0, 3.0};
  const int32_t types[] = {1, 0, 1, 0};
  std::vector<ZLMI_probcone> cones(2);
  for (int32_t j : {0, 1, 2}) ZLMI_cone_addvar(&cones[0], j);
  for (int32_t j : {3, 1, 2}) ZLMI_cone_addvar(&cones[1], j);
  cones[1].type = ZLMI_PROBCONE_ROTATED_QUAD;
  ZLMI_prob p;
  EXPECT_EQ(ZLMI_prob_load(&p, nullptr, 3, 4, obj, 0.0, beg, end, ind, val, rlo, rup, lb, ub, cones,
                           {}, types),
            ZLMI_RES_OK);
  return p;
}

// Every item of the permuted problem is the item at perm[new] of the
// original, rows and cones over the moved variables; ids stay with items.
void expectpermuted(const ZLMI_prob &a, const ZLMI_prob &b, const std::vector<int32_t> &vp,
                    const std::vector<int32_t> &rp, const std::vector<int32_t> &cp)
{
  ASSERT_EQ(b.numvar, a.numvar);
  ASSERT_EQ(b.numcon, a.numcon);
  std::vector<int32_t> inv(vp.size());
  for (size_t k = 0; k < vp.size(); ++k) inv[static_cast<size_t>(vp[k])] = static_cast<int32_t>(k);
  for (int32_t j = 0; j < a.numvar; ++j) {
    EXPECT_EQ(b.c[j], a.c[vp[j]]);
    EXPECT_EQ(b.lb[j], a.lb[vp[j]]);
    EXPECT_EQ(b.isint[j], a.isint[vp[j]]);
    EXPECT_EQ(ZLMI_prob_getvarid(b, j), ZLMI_prob_getvarid(a, vp[j]));
  }
  for (int32_t i = 0; i < a.numcon; ++i) {
    EXPECT_EQ(b.rlo[i], a.rlo[rp[i]]);
    EXPECT_EQ(ZLMI_prob_getconid(b, i), ZLMI_prob_getconid(a, rp[i]));
    ASSERT_EQ(ZLMI_con_getnumnz(b, i), ZLMI_con_getnumnz(a, rp[i]));
    for (int32_t k = 0; k < ZLMI_con_getnumnz(a, rp[i]); ++k) {
      EXPECT_EQ(ZLMI_con_getvarpos(b, i, k), inv[ZLMI_con_getvarpos(a, rp[i], k)]);
      EXPECT_EQ(ZLMI_con_getcoef(b, i, k), ZLMI_con_getcoef(a, rp[i], k));
    }
  }
  ASSERT_EQ(b.cones.size(), a.cones.size());
  for (size_t k = 0; k < a.cones.size(); ++k) {
    const ZLMI_probcone &was = a.cones[static_cast<size_t>(cp[k])], &now = b.cones[k];
    EXPECT_EQ(now.type, was.type);
    EXPECT_EQ(now.id, was.id);
    ASSERT_EQ(now.members.size(), was.members.size());
    for (size_t m = 0; m < was.members.size(); ++m)
      EXPECT_EQ(now.members[m], inv[static_cast<size_t>(was.members[m])]);
  }
}

TEST_F(MioBuild, PermutationsOfTheProblem)
{
  const ZLMI_prob original = smallprob();
  std::vector<int32_t> vp, rp, cp;
  {
    SCOPED_TRACE("no permutation");
    ZLMI_prob p = smallprob();
    ASSERT_EQ(miomain_permute(&p, 0, 42, &vp, &rp, &cp), ZLMI_RES_OK);
    EXPECT_TRUE(vp.empty() && rp.empty() && cp.empty());
    EXPECT_EQ(p.c, original.c);
    EXPECT_EQ(p.rowind, original.rowind);
  }
  {
    SCOPED_TRACE("cyclic shift: one state drawn per kind, in order");
    ZLMI_prob p = smallprob();
    ASSERT_EQ(miomain_permute(&p, 1, 42, &vp, &rp, &cp), ZLMI_RES_OK);
    const uint32_t r1 = ZLMI_rand_next(42), r2 = ZLMI_rand_next(r1), r3 = ZLMI_rand_next(r2);
    const int32_t sv = static_cast<int32_t>(r1 % 3) + 1, sr = static_cast<int32_t>(r2 % 2) + 1;
    EXPECT_EQ(r3 % 1 + 1, 1u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(vp[i], (sv + i) % 4);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(rp[i], (sr + i) % 3);
    EXPECT_EQ(cp, (std::vector<int32_t>{1, 0}));
    expectpermuted(original, p, vp, rp, cp);
  }
  {
    SCOPED_TRACE("random: each kind shuffled from the seed");
    ZLMI_prob p = smallprob();
    ASSERT_EQ(miomain_permute(&p, 2, 7, &vp, &rp, &cp), ZLMI_RES_OK);
    for (const auto *perm : {&vp, &rp, &cp}) {
      std::vector<int32_t> want(perm->size());
      std::iota(want.begin(), want.end(), 0);
      ZLMI_shuffle(want.data(), static_cast<int32_t>(want.size()), 7);
      EXPECT_EQ(*perm, want);
    }
    expectpermuted(original, p, vp, rp, cp);
  }
  {
    SCOPED_TRACE("a single variable stays in place");
    const double obj[] = {5.0}, lb[] = {0.0}, ub[] = {1.0};
    const int32_t types[] = {1};
    ZLMI_prob p;
    ASSERT_EQ(ZLMI_prob_load(&p, nullptr, 0, 1, obj, 0.0, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, lb, ub, {}, {}, types),
              ZLMI_RES_OK);
    ASSERT_EQ(miomain_permute(&p, 1, 42, &vp, &rp, &cp), ZLMI_RES_OK);
    EXPECT_EQ(vp, std::vector<int32_t>{0});
    EXPECT_TRUE(rp.empty() && cp.empty());
    EXPECT_EQ(p.c[0], 5.0);
  }
}

}  // namespace
