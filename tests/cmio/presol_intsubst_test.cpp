// The substitution of an integer column through one of its equations: only
// where the equation keeps the column integral at every integer point of
// the others, and only where its rows imply its bounds (with the presolve
// object's switch; off by default). Random integer problems are enumerated
// before and after the presolve.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cmio/include/presolve.h"
#include "cmio/presolvecase.h"

namespace {

using presolvecase::Dense;
using presolvecase::enumerate;
using presolvecase::Enumerated;
using presolvecase::expectkeepsoptimum;
using presolvecase::inf;
using presolvecase::toprob;

// Presolves p with only the substitution of implied free columns (and the
// removal of fixed columns) and the integer switch as given.
ZLMI_presolve_result substituted(const ZLMI_prob &p, bool integers)
{
  ZLMI_presolve pre;
  ZLMI_presolve_create(ZLMI_settings{}, &pre);
  for (int32_t k = 1; k < ZLMI_PRESOLVETYPE_NUM; ++k)
    ZLMI_presolve_setenabled(&pre, k, k == ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE);
  pre.substituteintegers = integers;
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, ZLMI_settings{}, &res, inf, &pre);
  return res;
}

// Integers x with small boxes and an integer z defined by an equation
// a z + sum b_k x_k = side, z also in one or two inequalities with the x.
// a is 1 or -1 (z integral), or 2 with coefficients and side that keep z
// integral or not; z's box is wide (implied by the equation) or narrow
// (binding, so that z must stay).
Dense intproblem(std::mt19937 &rng)
{
  std::uniform_int_distribution<int> coef(-3, 3), pick(0, 9);
  Dense d;
  const int nx = 2 + static_cast<int>(rng() % 2);
  std::vector<double> x0;
  for (int j = 0; j < nx; ++j) {
    const double l = -1.0 * (pick(rng) % 2), u = 1 + pick(rng) % 2;
    d.addvar(coef(rng), l, u, true);
    x0.push_back(l + static_cast<double>(rng() % static_cast<unsigned>(u - l + 1)));
  }
  const bool wide = pick(rng) < 7;
  const int32_t z = d.addvar(coef(rng), wide ? -30 : -1, wide ? 30 : 2, true);
  const double a = pick(rng) < 4 ? 1.0 : pick(rng) < 5 ? -1.0 : 2.0;
  std::vector<double> e(d.c.size(), 0.0);
  double side = 0.0;
  for (int j = 0; j < nx; ++j) {
    e[j] = coef(rng);
    if (a == 2.0 && pick(rng) < 6) e[j] = 2.0 * std::round(e[j] / 2.0);
    side += e[j] * x0[static_cast<size_t>(j)];
  }
  e[z] = a;
  const double z0 = wide ? static_cast<double>(coef(rng)) : 0.0;
  side += a * z0;
  if (a == 2.0 && pick(rng) < 3) side += 1.0;  // odd: z is no longer integral
  d.addrow(e, side, side);
  const int nineq = 1 + static_cast<int>(rng() % 2);
  for (int r = 0; r < nineq; ++r) {
    std::vector<double> g(d.c.size(), 0.0);
    double v = 0.0;
    for (int j = 0; j < nx; ++j) {
      if (pick(rng) < 5) g[j] = coef(rng);
      v += g[j] * x0[static_cast<size_t>(j)];
    }
    g[z] = coef(rng) == 0 ? 1.0 : coef(rng);
    v += g[z] * z0;
    if (pick(rng) < 5)
      d.addrow(g, -inf, v + pick(rng) % 3);
    else
      d.addrow(g, v - pick(rng) % 3, inf);
  }
  return d;
}

TEST(MioPresolveIntSubst, RandomIntegerProblemsKeepTheOptimum)
{
  std::mt19937 rng(131);
  int64_t substitutions = 0, feasible = 0;
  for (int t = 0; t < 3000; ++t) {
    SCOPED_TRACE(t);
    const ZLMI_prob p = toprob(intproblem(rng));
    const Enumerated orig = enumerate(p);
    ASSERT_TRUE(orig.determined);
    feasible += orig.feasible;
    const ZLMI_presolve_result res = substituted(p, true);
    substitutions += res.stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE];
    expectkeepsoptimum(p, res, orig);
    // The whole presolve as well.
    ZLMI_presolve pre;
    ZLMI_presolve_create(ZLMI_settings{}, &pre);
    pre.substituteintegers = true;
    ZLMI_presolve_result all;
    ZLMI_presolve_reduce(p, ZLMI_settings{}, &all, inf, &pre);
    if (all.infeasible) {
      EXPECT_FALSE(orig.feasible);
      continue;
    }
    ZLMI_prob r = all.reduced;
    r.isint = p.isint;  // implied integers enumerated as what they were
    ZLMI_presolve_result asif = all;
    asif.reduced = r;
    expectkeepsoptimum(p, asif, orig);
  }
  EXPECT_GT(feasible, 1000);
  EXPECT_GT(substitutions, 500);
}

// Named cases of bx x0 + b x1 + a z = side (b = 2 with a = 2, else 1):
// whether z (variable 2) is substituted, with the switch on; with it off no
// integer column is.
TEST(MioPresolveIntSubst, OnlyEquationsThatKeepTheColumnIntegral)
{
  struct Case {
    const char *what;
    double a, bx, side, zlo, zup;
    bool substituted;
  };
  const Case cases[] = {
      {"unit coefficient, wide box", 1.0, 3.0, 1.0, -20, 20, true},
      {"coefficient -1", -1.0, 2.0, 0.0, -20, 20, true},
      {"coefficient 2, even others and side", 2.0, 4.0, 2.0, -20, 20, true},
      {"coefficient 2, odd side", 2.0, 4.0, 3.0, -20, 20, false},
      {"coefficient 2, odd other", 2.0, 3.0, 2.0, -20, 20, false},
      {"box the equation does not imply", 1.0, 3.0, 1.0, -2, 2, false},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    Dense d;
    d.addvar(1, 0, 3, true);
    d.addvar(-1, 0, 2, true);
    d.addvar(1, cs.zlo, cs.zup, true);
    d.addrow({cs.bx, cs.a == 2.0 ? 2.0 : 1.0, cs.a}, cs.side, cs.side);
    d.addrow({1, 0, 1}, -inf, 5);
    const ZLMI_prob p = toprob(d);
    const ZLMI_presolve_result on = substituted(p, true);
    EXPECT_EQ(on.stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE], cs.substituted ? 1 : 0);
    if (cs.substituted) {
      ASSERT_FALSE(on.stack.empty());
      EXPECT_EQ(on.stack.back().j, 2);
      EXPECT_EQ(on.varstatus[2], ZLMI_VARSTA_AGGREGATED);
    }
    expectkeepsoptimum(p, on, enumerate(p));
    EXPECT_EQ(substituted(p, false).stats[ZLMI_PRESOLVETYPE_VAR_SUBSTITUTE_IMPLIED_FREE], 0);
  }
}

}  // namespace
