// The splitting of power cones with more than three members into chains of
// three-member power cones (and a quadratic cone for a right-hand side of
// several members) on a clone of the task: the pieces made for cones of the
// task and for conic rows, and small mixed-integer power-cone problems
// solved end to end (the search splits off right-hand sides only; the
// clones with chains are solved too), judged by the shared checker on the
// task solved and against the optimum found by enumerating the integers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "cmio/conicjudge.h"
#include "cmio/include/miodjc.h"
#include "cmio/include/presol_check.h"
#include "cmio/mioload.h"
#include "common/envtask.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

using TaskFixture = EnvTaskTest;

// Appends a conic row over single-variable expressions of the variables in
// a power domain (primal or dual, or a geometric mean domain when alpha is
// empty).
void appendpoweracc(ZLMtask_t task, int32_t domtype, const std::vector<int32_t> &members,
                    const std::vector<double> &alpha)
{
  int64_t first = 0, dom = 0;
  const auto n = static_cast<int64_t>(members.size());
  ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
  ASSERT_EQ(ZLM_appendafes(task, n), 0);
  std::vector<int64_t> afes;
  for (int64_t k = 0; k < n; ++k) {
    ASSERT_EQ(ZLM_putafefentry(task, first + k, members[k], 1.0), 0);
    afes.push_back(first + k);
  }
  const auto nleft = static_cast<int64_t>(alpha.size());
  switch (domtype) {
  case ZLM_DOMAIN_PRIMAL_POWER_CONE:
    ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, n, nleft, alpha.data(), &dom), 0);
    break;
  case ZLM_DOMAIN_DUAL_POWER_CONE:
    ASSERT_EQ(ZLM_appenddualpowerconedomain(task, n, nleft, alpha.data(), &dom), 0);
    break;
  default: ASSERT_EQ(ZLM_appendprimalgeomeanconedomain(task, n, &dom), 0); break;
  }
  ASSERT_EQ(ZLM_appendacc(task, dom, n, afes.data(), nullptr), 0);
}

// A conic row of the clone: its domain type, weights (normalized) and the
// variables of its single-variable expressions.
struct AccShape {
  int32_t domtype = 0;
  std::vector<double> alpha;
  std::vector<int32_t> vars;
};

AccShape getacc(ZLMtask_t task, int64_t a)
{
  AccShape s;
  int64_t dom = 0, n = 0, nleft = 0;
  EXPECT_EQ(ZLM_getaccdomain(task, a, &dom), 0);
  EXPECT_EQ(ZLM_getdomaintype(task, dom, &s.domtype), 0);
  EXPECT_EQ(ZLM_getaccn(task, a, &n), 0);
  if (s.domtype == ZLM_DOMAIN_PRIMAL_POWER_CONE || s.domtype == ZLM_DOMAIN_DUAL_POWER_CONE) {
    EXPECT_EQ(ZLM_getpowerdomaininfo(task, dom, &n, &nleft), 0);
    s.alpha.resize(static_cast<size_t>(nleft));
    EXPECT_EQ(ZLM_getpowerdomainalpha(task, dom, s.alpha.data()), 0);
    double sum = 0.0;
    for (double v : s.alpha) sum += v;
    for (double &v : s.alpha) v /= sum;
  }
  std::vector<int64_t> afe(static_cast<size_t>(n));
  EXPECT_EQ(ZLM_getaccafeidxlist(task, a, afe.data()), 0);
  for (int64_t f : afe) {
    int32_t nz = 0, j = -1;
    double v = 0.0;
    EXPECT_EQ(ZLM_getafefrownumnz(task, f, &nz), 0);
    EXPECT_EQ(nz, 1);
    EXPECT_EQ(ZLM_getafefrow(task, f, &nz, &j, &v), 0);
    EXPECT_EQ(v, 1.0);
    s.vars.push_back(j);
  }
  return s;
}

// The rows the split added (after the task's m rows): each a - b = 0.
void expecttyingrows(ZLMtask_t clone, int32_t m, const std::vector<std::vector<int32_t>> &pairs)
{
  int32_t numcon = 0;
  ASSERT_EQ(ZLM_getnumcon(clone, &numcon), 0);
  ASSERT_EQ(numcon, m + static_cast<int32_t>(pairs.size()));
  for (size_t k = 0; k < pairs.size(); ++k) {
    const auto i = static_cast<int32_t>(m + k);
    int32_t nz = 0, bk = 0, sub[2] = {0, 0};
    double val[2] = {0, 0}, bl = 1, bu = 1;
    ASSERT_EQ(ZLM_getarownumnz(clone, i, &nz), 0);
    ASSERT_EQ(nz, 2);
    ASSERT_EQ(ZLM_getarow(clone, i, &nz, sub, val), 0);
    ASSERT_EQ(ZLM_getconbound(clone, i, &bk, &bl, &bu), 0);
    EXPECT_EQ(bk, ZLM_BK_FX);
    EXPECT_EQ(bl, 0.0);
    EXPECT_EQ(std::vector<int32_t>(sub, sub + 2), pairs[k]);
    EXPECT_EQ(val[0], 1.0);
    EXPECT_EQ(val[1], -1.0);
  }
}

void freevars(ZLMtask_t task, int32_t n)
{
  mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, std::vector<double>(n, 0.0),
                        std::vector<double>(n, -inf), std::vector<double>(n, inf),
                        std::vector<bool>(n, false));
}

// The clone with chains solved and judged against the optimum: the chains
// keep the problem's points.
void solvechained(ZLMtask_t task, double optimum)
{
  zlmtaskt *clone = nullptr;
  int32_t count = 0;
  ASSERT_EQ(ZLMI_presolve_splitpowercones(task, true, &clone, &count), 0);
  ASSERT_NE(clone, nullptr);
  conicjudge::solveandjudge(clone, optimum);
  ZLMI_reform_drop(&clone);
}

using PowerSplit = TaskFixture;

// Cones that are not split give no clone: a three-member power cone, a
// quadratic cone, a conic row over a power domain of three members and one
// over a domain of one left-hand member, and a dual power domain of four
// left-hand members and one right-hand member (no chain for a dual cone);
// with or without chains.
TEST_F(PowerSplit, ConesThatStayAsTheyAre)
{
  freevars(task, 23);
  const std::vector<int32_t> pow{0, 1, 2}, quad{3, 4, 5, 6};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.3, 3, pow.data()), 0);
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_QUAD, 0.0, 4, quad.data()), 0);
  appendpoweracc(task, ZLM_DOMAIN_DUAL_POWER_CONE, {7, 8, 9}, {1.0, 3.0});
  appendpoweracc(task, ZLM_DOMAIN_PRIMAL_POWER_CONE, {10, 11, 12}, {1.0});
  appendpoweracc(task, ZLM_DOMAIN_DUAL_POWER_CONE, {18, 19, 20, 21, 22}, {1.0, 2.0, 3.0, 4.0});
  for (bool chains : {false, true}) {
    zlmtaskt *clone = nullptr;
    int32_t count = -1;
    ASSERT_EQ(ZLMI_presolve_splitpowercones(task, chains, &clone, &count), 0);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(count, 0);
  }
}

// x_0^0.3 x_1^0.7 >= |(z_1, z_2, z_3)| becomes x_0^0.3 x_1^0.7 >= |s| in
// the cone's place, r >= |(z_1, z_2, z_3)| and s - r = 0; a dual cone the
// same way.
TEST_F(PowerSplit, RightHandSideOfSeveralMembersMovesIntoAQuadraticCone)
{
  for (int32_t type : {ZLM_CT_PPOW, ZLM_CT_DPOW}) {
    SCOPED_TRACE(type);
    TearDown();
    SetUp();
    freevars(task, 5);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    const std::vector<int32_t> mem{0, 1, 2, 3, 4};
    ASSERT_EQ(ZLM_appendcone(task, type, 0.3, 5, mem.data()), 0);
    zlmtaskt *clone = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ZLMI_presolve_splitpowercones(task, false, &clone, &count), 0);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(count, 1);
    int32_t numcone = 0, numvar = 0;
    ASSERT_EQ(ZLM_getnumcone(clone, &numcone), 0);
    ASSERT_EQ(ZLM_getnumvar(clone, &numvar), 0);
    ASSERT_EQ(numcone, 2);
    EXPECT_EQ(numvar, 7);
    int32_t ct = 0, nummem = 0, sub[5] = {};
    double par = 0.0;
    ASSERT_EQ(ZLM_getcone(clone, 0, &ct, &par, &nummem, sub), 0);
    EXPECT_EQ(ct, type);
    EXPECT_EQ(par, 0.3);
    EXPECT_EQ(std::vector<int32_t>(sub, sub + nummem), (std::vector<int32_t>{0, 1, 5}));
    ASSERT_EQ(ZLM_getcone(clone, 1, &ct, &par, &nummem, sub), 0);
    EXPECT_EQ(ct, ZLM_CT_QUAD);
    EXPECT_EQ(std::vector<int32_t>(sub, sub + nummem), (std::vector<int32_t>{6, 2, 3, 4}));
    expecttyingrows(clone, 1, {{5, 6}});
    for (int32_t j = 5; j < 7; ++j) {
      int32_t bk = 0;
      double bl = 0, bu = 0;
      ASSERT_EQ(ZLM_getvarbound(clone, j, &bk, &bl, &bu), 0);
      EXPECT_EQ(bk, ZLM_BK_FR);
    }
    ZLMI_reform_drop(&clone);
  }
}

// A power domain with weights 1, 2, 3, 4 (w = 0.1, 0.2, 0.3) over y_0 ...
// y_3 and z becomes (a_3, y_3, z) with weight 0.6, (a_2, y_2, b_3) with
// 0.3 / 0.6 and (y_0, y_1, b_2) with 0.1 / 0.3, tied by a_3 = b_3 and
// a_2 = b_2; with two right-hand members the right-hand side first moves
// into a quadratic cone over r, appended after the chain, and s = r.
// Without chains only that move is made.
TEST_F(PowerSplit, LeftHandSideOfSeveralMembersBecomesAChain)
{
  struct Case {
    bool chains;
    std::vector<int32_t> members;
    std::vector<AccShape> pieces;
    std::vector<std::vector<int32_t>> rows;
  };
  const int32_t P = ZLM_DOMAIN_PRIMAL_POWER_CONE, Q = ZLM_DOMAIN_QUADRATIC_CONE;
  const std::vector<Case> cases = {
      {true,
       {0, 1, 2, 3, 4},
       {{P, {0.6, 0.4}, {5, 3, 4}}, {P, {0.5, 0.5}, {7, 2, 6}}, {P, {1.0 / 3, 2.0 / 3}, {0, 1, 8}}},
       {{5, 6}, {7, 8}}},
      {true,
       {0, 1, 2, 3, 4, 5},
       {{P, {0.6, 0.4}, {8, 3, 6}},
        {P, {0.5, 0.5}, {10, 2, 9}},
        {P, {1.0 / 3, 2.0 / 3}, {0, 1, 11}},
        {Q, {}, {7, 4, 5}}},
       {{6, 7}, {8, 9}, {10, 11}}},
      {false,
       {0, 1, 2, 3, 4, 5},
       {{P, {0.1, 0.2, 0.3, 0.4}, {0, 1, 2, 3, 6}}, {Q, {}, {7, 4, 5}}},
       {{6, 7}}},
      {false, {0, 1, 2, 3, 4}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.members.size());
    SCOPED_TRACE(c.chains);
    TearDown();
    SetUp();
    freevars(task, static_cast<int32_t>(c.members.size()));
    appendpoweracc(task, P, c.members, {1.0, 2.0, 3.0, 4.0});
    zlmtaskt *clone = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ZLMI_presolve_splitpowercones(task, c.chains, &clone, &count), 0);
    if (c.pieces.empty()) {
      EXPECT_EQ(clone, nullptr);
      continue;
    }
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(count, 1);
    int64_t numacc = 0;
    ASSERT_EQ(ZLM_getnumacc(clone, &numacc), 0);
    ASSERT_EQ(numacc, static_cast<int64_t>(c.pieces.size()));
    for (size_t a = 0; a < c.pieces.size(); ++a) {
      const AccShape s = getacc(clone, static_cast<int64_t>(a));
      EXPECT_EQ(s.domtype, c.pieces[a].domtype) << a;
      EXPECT_EQ(s.vars, c.pieces[a].vars) << a;
      ASSERT_EQ(s.alpha.size(), c.pieces[a].alpha.size()) << a;
      for (size_t i = 0; i < s.alpha.size(); ++i)
        EXPECT_NEAR(s.alpha[i], c.pieces[a].alpha[i], 1e-15) << a;
    }
    expecttyingrows(clone, 0, c.rows);
    ZLMI_reform_drop(&clone);
  }
}

// The largest of f over the integer points of [0, hi]^3.
double best3(int32_t hi, const std::function<double(double, double, double)> &f)
{
  double best = -inf;
  for (int32_t a = 0; a <= hi; ++a)
    for (int32_t b = 0; b <= hi; ++b)
      for (int32_t c = 0; c <= hi; ++c) best = std::max(best, f(a, b, c));
  return best;
}

// max t + u_1 + u_2 over x_0^0.2 x_1^0.3 x_2^0.5 >= |t| (a conic row) with
// x_0 + x_1 + x_2 <= 10, and y_0^0.4 y_1^0.6 >= |(u_1, u_2)| (a cone of the
// task) with y_0 + 2 y_1 <= 9, x and y integer: the optimum is the largest
// weighted product over x plus sqrt(2) times the largest over y. The
// search splits the cone's right-hand side off; the clone with chains too
// is solved.
TEST_F(PowerSplit, SolvesPrimalPowerProblems)
{
  // x_0..x_2 = 0..2, t = 3, y_0, y_1 = 4, 5, u_1, u_2 = 6, 7.
  mioload::Model m;
  m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
  for (int32_t j = 0; j < 3; ++j) m.addvar(0.0, 0.0, 10.0, true);
  m.addvar(1.0, -inf, inf, false);
  m.addvar(0.0, 0.0, 9.0, true);
  m.addvar(0.0, 0.0, 9.0, true);
  m.addvar(1.0, -inf, inf, false);
  m.addvar(1.0, -inf, inf, false);
  m.addrow({1, 1, 1}, -inf, 10.0);
  m.addrow({0, 0, 0, 0, 1, 2}, -inf, 9.0);
  mioload::load(task, m);
  appendpoweracc(task, ZLM_DOMAIN_PRIMAL_POWER_CONE, {0, 1, 2, 3}, {0.2, 0.3, 0.5});
  const int32_t cone[] = {4, 5, 6, 7};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.4, 4, cone), 0);
  const double xbest = best3(10, [](double a, double b, double c) {
    return a + b + c <= 10 ? std::pow(a, 0.2) * std::pow(b, 0.3) * std::pow(c, 0.5) : -inf;
  });
  const double ybest = best3(9, [](double a, double b, double c) {
    return c == 0 && a + 2 * b <= 9 ? std::pow(a, 0.4) * std::pow(b, 0.6) : -inf;
  });
  solvechained(task, xbest + std::sqrt(2.0) * ybest);
  conicjudge::solveandjudge(task, xbest + std::sqrt(2.0) * ybest);
}

// max t_1 + t_2 over the power cone over the expressions (x_0 + 1, 2 x_1,
// x_2, t_1, t_2 - 0.5) with weights 1, 1, 1, x_0 + x_1 + x_2 <= 7 and x
// integer in [0, 7]: the optimum is 0.5 plus sqrt(2) times the largest
// ((x_0 + 1) 2 x_1 x_2)^(1/3). The pieces keep the expressions, and a
// constant of the conic row's b stays with its expression. Solved also
// with a disjunction, whose rows are searched on a clone of their own.
TEST_F(PowerSplit, SolvesAPowerConeOverExpressions)
{
  for (bool disjunction : {false, true}) {
    SCOPED_TRACE(disjunction);
    TearDown();
    SetUp();
    // x_0..x_2 = 0..2, t_1, t_2 = 3, 4.
    mioload::Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    for (int32_t j = 0; j < 3; ++j) m.addvar(0.0, 0.0, 7.0, true);
    m.addvar(1.0, -inf, inf, false);
    m.addvar(1.0, -inf, inf, false);
    m.addrow({1, 1, 1}, -inf, 7.0);
    mioload::load(task, m);
    ASSERT_EQ(ZLM_appendafes(task, 5), 0);
    const int64_t afe[] = {0, 1, 2, 3, 4};
    const int32_t var[] = {0, 1, 2, 3, 4};
    const double val[] = {1.0, 2.0, 1.0, 1.0, 1.0}, b[] = {0.0, 0.0, 0.0, 0.0, 0.5};
    const double alpha[] = {1.0, 1.0, 1.0};
    ASSERT_EQ(ZLM_putafefentrylist(task, 5, afe, var, val), 0);
    ASSERT_EQ(ZLM_putafeg(task, 0, 1.0), 0);
    int64_t dom = 0;
    ASSERT_EQ(ZLM_appendprimalpowerconedomain(task, 5, 3, alpha, &dom), 0);
    ASSERT_EQ(ZLM_appendacc(task, dom, 5, afe, b), 0);
    // The pieces (a, x_2, s), (x_0 + 1, 2 x_1, b) and (r, t_1, t_2 - 0.5).
    zlmtaskt *clone = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ZLMI_presolve_splitpowercones(task, true, &clone, &count), 0);
    ASSERT_NE(clone, nullptr);
    const std::vector<std::vector<int64_t>> afes = {{7, 2, 5}, {0, 1, 8}, {6, 3, 4}};
    const std::vector<std::vector<double>> bs = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0.5}};
    for (int64_t a = 0; a < 3; ++a) {
      std::vector<int64_t> got(3);
      std::vector<double> gotb(3);
      ASSERT_EQ(ZLM_getaccafeidxlist(clone, a, got.data()), 0);
      ASSERT_EQ(ZLM_getaccb(clone, a, gotb.data()), 0);
      EXPECT_EQ(got, afes[a]) << a;
      EXPECT_EQ(gotb, bs[a]) << a;
    }
    ZLMI_reform_drop(&clone);
    if (disjunction) {
      // x_0 <= 7 or x_1 <= 7: always true, but searched as rows.
      int64_t rdom = 0, first = 0;
      ASSERT_EQ(ZLM_getnumafe(task, &first), 0);
      ASSERT_EQ(ZLM_appendafes(task, 2), 0);
      ASSERT_EQ(ZLM_putafefentry(task, first, 0, 1.0), 0);
      ASSERT_EQ(ZLM_putafefentry(task, first + 1, 1, 1.0), 0);
      ASSERT_EQ(ZLM_appendrminusdomain(task, 1, &rdom), 0);
      const int64_t doms[] = {rdom, rdom}, dafes[] = {first, first + 1}, sizes[] = {1, 1};
      const double bd[] = {7.0, 7.0};
      ASSERT_EQ(ZLM_appenddjcs(task, 1), 0);
      ASSERT_EQ(ZLM_putdjc(task, 0, 2, doms, 2, dafes, bd, 2, sizes), 0);
    }
    const double best = best3(7, [](double a, double bb, double c) {
      return a + bb + c <= 7 ? std::cbrt((a + 1) * 2 * bb * c) : -inf;
    });
    if (!disjunction) solvechained(task, 0.5 + std::sqrt(2.0) * best);
    conicjudge::solveandjudge(task, 0.5 + std::sqrt(2.0) * best);
  }
}

// max 1.8 t_0 + t_1 + 1.7 t_2 + 1.9 t_3 over x_0^5 x_1^4 x_2^4 >= |(t_0,
// t_1)| and x_3^4 x_4^2 x_5^2 >= |(t_2, t_3)| (weights normalized) with two
// knapsack rows, x integer in [0, 6], and the same over the dual power cones
// of these weights: with the whole cones in the relaxations the search ends
// with a numerical problem after a dozen branches; with the right-hand
// sides split off it proves the optimum, the largest sum over x of the
// weighted products times the norms of the costs. A leaf that branches a
// left member to 0 holds the cone's right members at 0 by propagation;
// left to the relaxation, the cone at 0 has no interior, its dual optimum
// is not attained and the leaf stays unknown (the search then ended with
// a numerical problem and the optimum only found). (It proved the optimum
// while the duals of a quadratic cone reduced to one member came back with
// the wrong sign.)
TEST_F(PowerSplit, ProvesWhereTheWholeConesStall)
{
  for (int32_t domtype : {ZLM_DOMAIN_PRIMAL_POWER_CONE, ZLM_DOMAIN_DUAL_POWER_CONE}) {
    SCOPED_TRACE(domtype);
    TearDown();
    SetUp();
    // x_0..x_2 = 0..2, t_0, t_1 = 3, 4, x_3..x_5 = 5..7, t_2, t_3 = 8, 9.
    mioload::Model m;
    m.sense = ZLM_OBJECTIVE_SENSE_MAXIMIZE;
    const double cost[2][2] = {{1.8, 1.0}, {1.7, 1.9}};
    for (int32_t k = 0; k < 2; ++k) {
      for (int32_t i = 0; i < 3; ++i) m.addvar(0.0, 0.0, 6.0, true);
      m.addvar(cost[k][0], -inf, inf, false);
      m.addvar(cost[k][1], -inf, inf, false);
    }
    const std::vector<std::vector<double>> rows = {{3, 5, 5, 0, 0, 3, 3, 2},
                                                   {2, 2, 1, 0, 0, 4, 3, 2}};
    const double cap[2] = {15.0, 16.0};
    m.addrow(rows[0], -inf, cap[0]);
    m.addrow(rows[1], -inf, cap[1]);
    mioload::load(task, m);
    const double alpha[2][3] = {{5, 4, 4}, {4, 2, 2}};
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t f = 5 * k;
      appendpoweracc(task, domtype, {f, f + 1, f + 2, f + 3, f + 4},
                     {alpha[k][0], alpha[k][1], alpha[k][2]});
    }
    // The dual cone bounds the norm by the product of (x_i / a_i)^a_i.
    const bool dual = domtype == ZLM_DOMAIN_DUAL_POWER_CONE;
    double best = -inf;
    std::vector<int32_t> x(6, 0);
    for (int32_t code = 0; code < 117649; ++code) {
      for (int32_t i = 0, c = code; i < 6; ++i, c /= 7) x[i] = c % 7;
      const double use0 = 3 * x[0] + 5 * x[1] + 5 * x[2] + 3 * x[3] + 3 * x[4] + 2 * x[5];
      const double use1 = 2 * x[0] + 2 * x[1] + x[2] + 4 * x[3] + 3 * x[4] + 2 * x[5];
      if (use0 > cap[0] || use1 > cap[1]) continue;
      double v = 0.0;
      for (int32_t k = 0; k < 2; ++k) {
        const double S = alpha[k][0] + alpha[k][1] + alpha[k][2];
        double g = 1.0;
        for (int32_t i = 0; i < 3; ++i) {
          const double a = alpha[k][i] / S;
          g *= std::pow(dual ? x[3 * k + i] / a : x[3 * k + i], a);
        }
        v += g * std::hypot(cost[k][0], cost[k][1]);
      }
      best = std::max(best, v);
    }
    conicjudge::solveandjudge(task, best);
  }
}

// min x_0 + x_1 + 2 x_2 over the dual power cone (x_0, x_1, x_2, 3) with
// weights 1, 1, 2, and min w_0 + 2 w_1 + 3 w_2 over the geometric mean cone
// (w_0, w_1, w_2, 2.5), and min v_0 + v_1 over the dual power cone (v_0,
// v_1, 2, 1.5) with weights 1, 3, all integer in [0, 12]; the constants
// are fixed variables. The last cone's right-hand side is split off; the
// geometric mean cone has a chain on the clone with chains. Also with a
// start solution, which the new variables take.
TEST_F(PowerSplit, SolvesDualPowerAndGeometricMeanProblems)
{
  for (bool start : {false, true}) {
    SCOPED_TRACE(start);
    TearDown();
    SetUp();
    // x = 0..2, the constant 3 = 3, w = 4..6, the constant 2.5 = 7, v = 8,
    // 9, the constants 2 and 1.5 = 10, 11.
    mioload::Model m;
    for (double c : {1.0, 1.0, 2.0}) m.addvar(c, 0.0, 12.0, true);
    m.addvar(0.0, 3.0, 3.0, false);
    for (double c : {1.0, 2.0, 3.0}) m.addvar(c, 0.0, 12.0, true);
    m.addvar(0.0, 2.5, 2.5, false);
    for (double c : {1.0, 1.0}) m.addvar(c, 0.0, 12.0, true);
    m.addvar(0.0, 2.0, 2.0, false);
    m.addvar(0.0, 1.5, 1.5, false);
    mioload::load(task, m);
    appendpoweracc(task, ZLM_DOMAIN_DUAL_POWER_CONE, {0, 1, 2, 3}, {1.0, 1.0, 2.0});
    appendpoweracc(task, -1, {4, 5, 6, 7}, {});
    appendpoweracc(task, ZLM_DOMAIN_DUAL_POWER_CONE, {8, 9, 10, 11}, {1.0, 3.0});
    const double tol = 1e-9;
    const double xbest = -best3(12, [&](double a, double b, double c) {
      const double g = std::pow(4 * a, 0.25) * std::pow(4 * b, 0.25) * std::pow(2 * c, 0.5);
      return g >= 3.0 - tol ? -(a + b + 2 * c) : -inf;
    });
    const double wbest = -best3(12, [&](double a, double b, double c) {
      return std::cbrt(a * b * c) >= 2.5 - tol ? -(a + 2 * b + 3 * c) : -inf;
    });
    const double vbest = -best3(12, [&](double a, double b, double c) {
      const double g = std::pow(4 * a, 0.25) * std::pow(b / 0.75, 0.75);
      return c == 0 && g >= 2.5 - tol ? -(a + b) : -inf;
    });
    if (start) {
      const double x[] = {12, 12, 12, 3, 12, 12, 12, 2.5, 12, 12, 2, 1.5};
      ASSERT_EQ(ZLM_putxx(task, ZLM_SOL_ITG, x), 0);
      zlmtaskt *clone = nullptr;
      int32_t count = 0;
      ASSERT_EQ(ZLMI_presolve_splitpowercones(task, true, &clone, &count), 0);
      ASSERT_NE(clone, nullptr);
      EXPECT_EQ(count, 2);
      int32_t numvar = 0;
      ASSERT_EQ(ZLM_getnumvar(clone, &numvar), 0);
      ASSERT_EQ(numvar, 16);
      std::vector<double> xx(16);
      ASSERT_EQ(ZLM_getxx(clone, ZLM_SOL_ITG, xx.data()), 0);
      // The rows are split from the last: |(2, 1.5)| = 2.5 for s and r, then
      // the mean of 12 and 12 with equal weights for the chain's pair.
      EXPECT_NEAR(xx[12], 2.5, 1e-12);
      EXPECT_NEAR(xx[13], 2.5, 1e-12);
      EXPECT_NEAR(xx[14], 12.0, 1e-12);
      EXPECT_NEAR(xx[15], 12.0, 1e-12);
      ZLMI_reform_drop(&clone);
    }
    if (!start) solvechained(task, xbest + wbest + vbest);
    conicjudge::solveandjudge(task, xbest + wbest + vbest);
  }
}

}  // namespace
