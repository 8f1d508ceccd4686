// Cones of the mixed-integer problem model: Lambert W, distances,
// redundancy, the bound propagation through the cones (every point of the
// cone in the box stays in the tightened box), and mixed-integer conic
// problems solved with presolve on and off, judged by the shared checker
// and against the optimum found by enumerating the integer points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "cmio/conicjudge.h"
#include "cmio/include/conwatch.h"
#include "cmio/include/miocone.h"
#include "cmio/include/miosett.h"
#include "cmio/include/presolve.h"
#include "cmio/mioload.h"
#include "zolma.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

ZLMI_settings settings()
{
  ZLMI_settings s = ZLMI_settings_create(42, 1, false, 0, 0);
  s.feastol = 1e-6;
  return s;
}

TEST(ConeModel, LambertWSolvesItsEquation)
{
  EXPECT_NEAR(ZLMI_lambertw0(std::numbers::e), 1.0, 1e-15);
  EXPECT_EQ(ZLMI_lambertw0(0.0), 0.0);
  // Next to -1/e the series answers.
  const double near = -1.0 / std::numbers::e + 1e-5, w = ZLMI_lambertw0(near);
  EXPECT_NEAR(w * std::exp(w), near, 1e-12);
  EXPECT_GT(w, -1.0);
  for (double x : {-0.36, -0.2, -1e-3, 1e-8, 0.5, 2.0, 3.5, 50.0, 1e6}) {
    SCOPED_TRACE(x);
    const double v = ZLMI_lambertw0(x);
    EXPECT_NEAR(v * std::exp(v), x, 1e-12 * std::max(1.0, std::fabs(x)));
    EXPECT_GE(v, -1.0);
  }
  for (double x : {-0.3678, -0.3, -0.1, -1e-3, -1e-7, -1e-12}) {
    SCOPED_TRACE(x);
    const double v = ZLMI_lambertwm1(x);
    EXPECT_NEAR(v * std::exp(v), x, 1e-12);
    EXPECT_LE(v, -1.0);
  }
  // Outside the domain no value is made up.
  EXPECT_TRUE(std::isnan(ZLMI_lambertw0(-0.5)));
  EXPECT_TRUE(std::isnan(ZLMI_lambertwm1(0.1)));
  EXPECT_TRUE(std::isnan(ZLMI_lambertwm1(-0.5)));
}

TEST(ConeModel, DistanceAndRedundancy)
{
  const ZLMI_probcone quad{ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}};
  const ZLMI_probcone rot{ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1, 2}};
  struct Case {
    const ZLMI_probcone *cone;
    std::vector<double> x;
    double distance;
  };
  const Case cases[] = {{&quad, {1, 0, 0}, 0.0},
                        {&quad, {-1, 0, 0}, 1.0},
                        {&quad, {0, 1, 0}, 1.0 / std::numbers::sqrt2},
                        {&quad, {5, 3, 4}, 0.0},
                        {&rot, {1, 2, 2}, 0.0},
                        {&rot, {-1, -1, 0}, std::numbers::sqrt2}};
  for (const Case &c : cases) {
    double d = -1.0;
    ASSERT_EQ(ZLMI_cone_distance(*c.cone, c.x.data(), &d), 0);
    EXPECT_NEAR(d, c.distance, 1e-15);
  }
  double d = 0.0;
  const ZLMI_probcone exp{ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2}};
  EXPECT_EQ(ZLMI_cone_distance(exp, cases[0].x.data(), &d), 1);
  EXPECT_STREQ(ZLMI_conetype_name(ZLMI_PROBCONE_ROTATED_QUAD), "CONETYPE_ROTATED_QUAD");
  EXPECT_STREQ(ZLMI_conetype_name(7), "");

  // Redundant when the smallest head covers the longest tail.
  const std::vector<double> lb{5, -3, -4}, ub{9, 3, 4};
  EXPECT_TRUE(ZLMI_cone_isredundant(quad, lb.data(), ub.data(), 1e-6));
  const std::vector<double> lb2{4.9, -3, -4};
  EXPECT_FALSE(ZLMI_cone_isredundant(quad, lb2.data(), ub.data(), 1e-6));
  // Rotated: x_0, x_1 in [1, 10] leave x_0 - x_1 as large as 9 in
  // magnitude, so (1, 10, 3) (2 x_0 x_1 = 20 >= 9) is in the cone but the
  // box also holds (1, 1, 3), which is not.
  const std::vector<double> rl{1, 1, -3}, ru{10, 10, 3};
  EXPECT_FALSE(ZLMI_cone_isredundant(rot, rl.data(), ru.data(), 1e-6));
  const std::vector<double> rl2{5, 5, -3}, ru2{10, 10, 3};
  EXPECT_TRUE(ZLMI_cone_isredundant(rot, rl2.data(), ru2.data(), 1e-6));
  const ZLMI_probcone two{ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1}};
  EXPECT_TRUE(ZLMI_cone_isredundant(two, rl.data(), ru.data(), 1e-6));
}

struct Box {
  std::vector<double> lb, ub;
  std::vector<char> isint;
};

bool propagate(const ZLMI_probcone &cone, Box *b, int64_t *changes = nullptr)
{
  const ZLMI_settings s = settings();
  ZLMI_conebox box{&s, &b->isint, b->lb.data(), b->ub.data(), 0};
  bool infeasible = false;
  ZLMI_cone_propagate(cone, &box, &infeasible);
  if (changes) *changes = box.changes;
  return !infeasible;
}

TEST(ConeModel, PropagationCases)
{
  const ZLMI_probcone quad{ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}};
  Box b{{0, 3, 4}, {10, 5, 6}, {0, 0, 0}};
  ASSERT_TRUE(propagate(quad, &b));
  EXPECT_NEAR(b.lb[0], 5.0, 1e-8);
  EXPECT_EQ(b.lb[1], 3.0);
  EXPECT_EQ(b.ub[1], 5.0);
  EXPECT_EQ(b.ub[2], 6.0);
  Box c{{0, 3, 4}, {5.5, 5, 6}, {0, 0, 0}};
  ASSERT_TRUE(propagate(quad, &c));
  EXPECT_NEAR(c.ub[1], std::sqrt(30.25 - 25.0 + 9.0), 1e-8);
  EXPECT_NEAR(c.ub[2], std::sqrt(30.25 - 25.0 + 16.0), 1e-8);
  // Integer members round inward.
  Box ci{{0, 3, 4}, {5.5, 5, 6}, {1, 1, 1}};
  ASSERT_TRUE(propagate(quad, &ci));
  EXPECT_EQ(ci.lb[0], 5.0);
  EXPECT_EQ(ci.ub[1], 3.0);
  EXPECT_EQ(ci.ub[2], 4.0);

  // A rotated cone whose head is 0 leaves no room for a tail of length 1.
  const ZLMI_probcone rot{ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1, 2}};
  Box r{{0, 0, 1}, {0, 5, 2}, {0, 0, 0}};
  EXPECT_FALSE(propagate(rot, &r));
  // With a tail that may be 0 it is fixed there.
  Box r0{{0, 0, -2}, {0, 5, 2}, {0, 0, 0}};
  ASSERT_TRUE(propagate(rot, &r0));
  EXPECT_NEAR(r0.lb[2], 0.0, 1e-8);
  EXPECT_NEAR(r0.ub[2], 0.0, 1e-8);

  // A head fixed a rounding margin below 0, as row propagation leaves a
  // variable fixed at 0, is a head at 0: the tail fits at 0.
  const double below = -1e-9;
  const std::pair<ZLMI_probcone, Box> zeroheads[] = {
      {quad, {{below, -1, -1}, {below, 1, 1}, {0, 0, 0}}},
      {rot, {{below, 0, 0}, {below, inf, 0}, {0, 0, 0}}},
      {rot, {{0, below, -1}, {inf, below, 1}, {0, 0, 0}}},
      {{ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2}}, {{below, 0, -5}, {below, 5, 0}, {0, 0, 0}}},
      {{ZLMI_PROBCONE_PRIMAL_POW, {0.3}, {0, 1, 2}}, {{below, 0, -1}, {below, 5, 1}, {0, 0, 0}}}};
  for (const auto &[cone, box] : zeroheads) {
    SCOPED_TRACE(ZLMI_conetype_name(cone.type));
    Box z = box;
    EXPECT_TRUE(propagate(cone, &z));
  }

  // A head that misses its tail by less than the feasibility tolerance is
  // no proof of infeasibility, however long the cone: the measure is a
  // length, not a square (1000^2 - 1000.0000005^2 = -1e-3).
  const double over = 1000.0000005;
  const std::pair<ZLMI_probcone, Box> nearly[] = {
      {{ZLMI_PROBCONE_QUAD, {}, {0, 1}}, {{0, over}, {1000, over}, {0, 0}}},
      {{ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}}, {{0, over, 0}, {1000, over, 0}, {0, 0, 0}}},
      {{ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1, 2}},
       {{0, 0, over * std::numbers::sqrt2}, {1000, 1000, over * std::numbers::sqrt2}, {0, 0, 0}}}};
  for (const auto &[cone, box] : nearly) {
    SCOPED_TRACE(ZLMI_conetype_name(cone.type));
    Box z = box;
    EXPECT_TRUE(propagate(cone, &z));
    // By more than the tolerance it is infeasible.
    Box far = box;
    for (size_t k = 0; k < far.lb.size(); ++k)
      if (far.lb[k] == far.ub[k] && far.lb[k] > 0) far.lb[k] = far.ub[k] = far.lb[k] + 1e-3;
    EXPECT_FALSE(propagate(cone, &far));
  }

  // Dual cones pass unchanged.
  for (int32_t type : {ZLMI_PROBCONE_DUAL_EXP, ZLMI_PROBCONE_DUAL_POW}) {
    const ZLMI_probcone dual{type, {0.5}, {0, 1, 2}};
    Box d{{-5, -5, -5}, {5, 5, 5}, {0, 0, 0}};
    int64_t changes = -1;
    ASSERT_TRUE(propagate(dual, &d, &changes));
    EXPECT_EQ(changes, 0);
  }

  // x_0 >= x_1 exp(x_2 / x_1) with x_0 <= 1 and x_2 >= 0.2: x_1 lies between
  // the two roots of x_1 exp(0.2 / x_1) = 1 and x_2 <= 1/e.
  const ZLMI_probcone exp{ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2}};
  Box e{{-inf, -inf, 0.2}, {1, inf, inf}, {0, 0, 0}};
  ASSERT_TRUE(propagate(exp, &e));
  EXPECT_NEAR(e.ub[2], 1.0 / std::numbers::e, 1e-8);
  for (double root : {e.lb[1], e.ub[1]}) EXPECT_NEAR(root * std::exp(0.2 / root), 1.0, 1e-7);
  EXPECT_LT(e.lb[1], 0.2);
  EXPECT_GT(e.ub[1], 0.2);
  EXPECT_NEAR(e.lb[0], std::numbers::e * 0.2, 1e-8);
  Box e0{{-inf, -inf, 0.5}, {1, inf, inf}, {0, 0, 0}};
  EXPECT_FALSE(propagate(exp, &e0));

  // x_0^0.5 x_1^0.5 >= |x_2| with x_1 <= 4 and |x_2| >= 2 gives x_0 >= 1.
  const ZLMI_probcone pow{ZLMI_PROBCONE_PRIMAL_POW, {0.5}, {0, 1, 2}};
  Box p{{-inf, -inf, 2}, {inf, 4, 3}, {0, 0, 0}};
  ASSERT_TRUE(propagate(pow, &p));
  EXPECT_NEAR(p.lb[0], 1.0, 1e-8);
  Box p0{{0, 0, 2}, {1, 1, 3}, {0, 0, 0}};
  EXPECT_FALSE(propagate(pow, &p0));
}

// Whether x (by member) lies in the cone.
bool incone(const ZLMI_probcone &c, const std::vector<double> &x)
{
  const size_t n = x.size();
  double tail = 0.0;
  const size_t from = c.type == ZLMI_PROBCONE_QUAD ? 1 : 2;
  for (size_t k = from; k < n; ++k) tail += x[k] * x[k];
  switch (c.type) {
  case ZLMI_PROBCONE_QUAD: return x[0] >= std::sqrt(tail);
  case ZLMI_PROBCONE_ROTATED_QUAD: return x[0] >= 0 && x[1] >= 0 && 2 * x[0] * x[1] >= tail;
  case ZLMI_PROBCONE_PRIMAL_EXP:
    return x[0] >= 0 && x[1] > 0 ? x[0] >= x[1] * std::exp(x[2] / x[1])
                                 : x[1] == 0 && x[0] >= 0 && x[2] <= 0;
  default: {
    const double a = c.params[0];
    return x[0] >= 0 && x[1] >= 0 && std::pow(x[0], a) * std::pow(x[1], 1 - a) >= std::sqrt(tail);
  }
  }
}

// A random point of the cone, integral where integer.
std::vector<double> conepoint(const ZLMI_probcone &c, const std::vector<char> &isint,
                              std::mt19937 &rng)
{
  std::uniform_real_distribution<double> u(-3.0, 3.0), pos(0.0, 3.0), unit(0.0, 1.0);
  const size_t n = c.members.size();
  std::vector<double> x(n);
  auto make = [&](size_t k, double v) { x[k] = isint[k] ? std::ceil(v) : v; };
  const double slack = unit(rng) < 0.3 ? 0.0 : pos(rng);
  for (;;) {
    double tail = 0.0;
    if (c.type == ZLMI_PROBCONE_PRIMAL_EXP) {
      make(1, pos(rng) + 0.01);
      x[2] = isint[2] ? std::floor(u(rng)) : u(rng);
      make(0, x[1] * std::exp(x[2] / x[1]) + slack);
    } else if (c.type == ZLMI_PROBCONE_QUAD) {
      for (size_t k = 1; k < n; ++k) {
        x[k] = isint[k] ? std::nearbyint(u(rng)) : u(rng);
        tail += x[k] * x[k];
      }
      make(0, std::sqrt(tail) + slack);
    } else {
      make(0, pos(rng) + 0.01);
      make(1, pos(rng) + 0.01);
      const double room = c.type == ZLMI_PROBCONE_ROTATED_QUAD
                              ? std::sqrt(2 * x[0] * x[1])
                              : std::pow(x[0], c.params[0]) * std::pow(x[1], 1 - c.params[0]);
      std::vector<double> dir(n, 0.0);
      double norm = 0.0;
      for (size_t k = 2; k < n; ++k) {
        dir[k] = u(rng);
        norm += dir[k] * dir[k];
      }
      const double scale = norm > 0 ? unit(rng) * room / std::sqrt(norm) : 0.0;
      for (size_t k = 2; k < n; ++k) x[k] = isint[k] ? std::trunc(dir[k] * scale) : dir[k] * scale;
    }
    if (incone(c, x)) return x;
  }
}

// Random cones, boxes around a point of the cone, and points sampled in the
// box: after the propagation, which must not call the box infeasible, every
// sampled point of the cone is still in the box.
TEST(ConeModel, PropagationKeepsEveryPointOfTheCone)
{
  std::mt19937 rng(20261220);
  std::uniform_real_distribution<double> width(0.0, 4.0), unit(0.0, 1.0);
  const int32_t types[] = {ZLMI_PROBCONE_QUAD, ZLMI_PROBCONE_ROTATED_QUAD, ZLMI_PROBCONE_PRIMAL_EXP,
                           ZLMI_PROBCONE_PRIMAL_POW};
  int64_t tightened = 0, kept = 0;
  for (int32_t trial = 0; trial < 3000; ++trial) {
    ZLMI_probcone c;
    c.type = types[trial % 4];
    const size_t n = c.type == ZLMI_PROBCONE_PRIMAL_EXP ? 3 : 2 + rng() % 3 + (c.type != 0);
    for (size_t k = 0; k < n; ++k) c.members.push_back(static_cast<int32_t>(k));
    if (c.type == ZLMI_PROBCONE_PRIMAL_POW) c.params = {0.1 + 0.8 * unit(rng)};
    Box b;
    for (size_t k = 0; k < n; ++k) b.isint.push_back(unit(rng) < 0.3);
    const std::vector<double> x = conepoint(c, b.isint, rng);
    for (size_t k = 0; k < n; ++k) {
      double l = x[k] - (unit(rng) < 0.2 ? inf : width(rng));
      double u = x[k] + (unit(rng) < 0.2 ? inf : width(rng));
      if (b.isint[k]) {
        l = std::floor(l);
        u = std::ceil(u);
      }
      b.lb.push_back(l);
      b.ub.push_back(u);
    }
    std::vector<std::vector<double>> points{x};
    for (int32_t t = 0; t < 300; ++t) {
      std::vector<double> y(n);
      for (size_t k = 0; k < n; ++k) {
        const double l = std::isfinite(b.lb[k]) ? b.lb[k] : x[k] - 10.0;
        const double u = std::isfinite(b.ub[k]) ? b.ub[k] : x[k] + 10.0;
        y[k] = l + (u - l) * unit(rng);
        if (b.isint[k]) y[k] = std::clamp(std::nearbyint(y[k]), std::ceil(l), std::floor(u));
      }
      if (incone(c, y)) points.push_back(y);
    }
    const Box before = b;
    int64_t changes = 0;
    ASSERT_TRUE(propagate(c, &b, &changes)) << "trial " << trial;
    tightened += changes;
    for (const std::vector<double> &y : points)
      for (size_t k = 0; k < n; ++k) {
        const double tol = 1e-7 * std::max(1.0, std::fabs(y[k]));
        ASSERT_GE(y[k], b.lb[k] - tol) << "trial " << trial << " member " << k;
        ASSERT_LE(y[k], b.ub[k] + tol) << "trial " << trial << " member " << k;
      }
    kept += static_cast<int64_t>(points.size());
    for (size_t k = 0; k < n; ++k) {
      ASSERT_GE(b.lb[k], before.lb[k]);
      ASSERT_LE(b.ub[k], before.ub[k]);
    }
  }
  // The propagation had work to do.
  EXPECT_GT(tightened, 3000);
  EXPECT_GT(kept, 30000);
}

// The cone stage in the propagation loop: y_1 + y_2 >= 7 over [0, 5]^2 and
// t >= |(y_1, y_2)|. The rows give y >= 2, the cone t >= sqrt 8; with t <= 3
// the cone leaves y_i <= sqrt 5, and the row, queued again, fails.
TEST(ConeModel, ConeStageWorksWithTheRows)
{
  for (const double tmax : {10.0, 3.0}) {
    SCOPED_TRACE(tmax);
    ZLMI_prob p = mioload::makeprob({{0, 1, 1}}, {7}, {inf}, {0, 0, 0}, {tmax, 5, 5}, {0, 0, 0});
    p.cones = {{ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}}};
    const ZLMI_settings s = settings();
    std::vector<double> lb = p.lb, ub = p.ub;
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    box.modified[0] = 1;
    ZLMI_conestage cone{&p.cones, &p.isint, &s, {}, {}, 0};
    ZLMI_propstages stages;
    stages.cones = {ZLMI_conestage_run, &cone};
    char infeasible = 0;
    ASSERT_EQ(ZLMI_propagate_marked(s, &box, &stages, &infeasible, nullptr, -1), 0);
    if (tmax == 10.0) {
      ASSERT_EQ(infeasible, 0);
      EXPECT_NEAR(lb[0], std::sqrt(8.0), 1e-8);
      EXPECT_NEAR(lb[1], 2.0, 1e-8);
      EXPECT_GE(cone.changes, 1);
    } else {
      EXPECT_EQ(infeasible, 1);
    }
  }
}

// A power-family row (x_0, x_1, x_2; r, w) of the relaxation with the row
// r - q = 0: a left member whose upper bound is 0 holds r and w at 0 and,
// through the row queued again, q; a left member bounded by a tiny positive
// value leaves them (the test is exact); a right member whose bounds exclude
// 0, or a left member held below 0, leaves no point; a bound of w within
// the feasibility tolerance of 0 is where w is fixed.
TEST(ConeModel, PowerRowHoldsTheRightMembersAtZero)
{
  struct Case {
    const char *name;
    double x0up, wlo;
    bool infeasible, zero;
  };
  const Case cases[] = {
      {"left member at 0", 0.0, -inf, false, true},
      {"left members free", 5.0, -inf, false, false},
      {"left member at 1e-12", 1e-12, -inf, false, false},
      {"left member below 0", -1.0, -inf, true, false},
      {"right member off 0", 0.0, 2.0, true, false},
      {"right member near 0", 0.0, 1e-7, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // x_0..x_2 = 0..2, r = 3, w = 4, q = 5.
    ZLMI_prob p = mioload::makeprob({{0, 0, 0, 1, 0, -1}}, {0}, {0}, {0, 0, 0, -inf, c.wlo, -inf},
                                    {c.x0up, 5, 5, inf, inf, inf}, {0, 0, 0, 0, 0, 0});
    const ZLMI_settings s = settings();
    std::vector<double> lb = p.lb, ub = p.ub;
    ZLMI_propbox box;
    ASSERT_EQ(ZLMI_propbox_init(&box, p, nullptr, lb.data(), ub.data()), 0);
    box.modified[0] = 1;
    const std::vector<ZLMI_powerrow> rows = {{{0, 1, 2}, {3, 4}}};
    ZLMI_conestage cone{&p.cones, &p.isint, &s, {}, {}, 0, &rows};
    ZLMI_propstages stages;
    stages.cones = {ZLMI_conestage_run, &cone};
    char infeasible = 0;
    ASSERT_EQ(ZLMI_propagate_marked(s, &box, &stages, &infeasible, nullptr, -1), 0);
    EXPECT_EQ(infeasible != 0, c.infeasible);
    if (c.infeasible) continue;
    const double w = std::max(c.wlo, 0.0);
    EXPECT_EQ(lb[3], c.zero ? 0.0 : -inf);
    EXPECT_EQ(ub[3], c.zero ? 0.0 : inf);
    // The row's bounds on q keep their own safety margin.
    if (c.zero) {
      EXPECT_NEAR(lb[5], 0.0, 1e-8);
      EXPECT_NEAR(ub[5], 0.0, 1e-8);
    } else {
      EXPECT_EQ(lb[5], -inf);
      EXPECT_EQ(ub[5], inf);
    }
    EXPECT_EQ(lb[4], c.zero ? w : c.wlo);
    EXPECT_EQ(ub[4], c.zero ? w : inf);
    EXPECT_EQ(cone.changes, c.zero ? (c.wlo > 0.0 ? 3 : 4) : 0);
  }
}

// Appends the cone over the variables as a conic row of single-variable
// expressions.
void appendacc(ZLMtask_t task, int32_t type, const std::vector<int32_t> &members)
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
  ASSERT_EQ(type == ZLM_CT_QUAD ? ZLM_appendquadraticconedomain(task, n, &dom)
                                : ZLM_appendrquadraticconedomain(task, n, &dom),
            0);
  ASSERT_EQ(ZLM_appendacc(task, dom, n, afes.data(), nullptr), 0);
}

// The model's cones from the task: a legacy power cone with its parameter,
// a conic row of single variables, and one of a scaled variable, which is
// no cone of the model but marks its variable as conic.
TEST(ConeModel, BuiltFromTheTasksCones)
{
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  mioload::putvariables(task, ZLM_OBJECTIVE_SENSE_MINIMIZE, std::vector<double>(8, 0.0),
                        std::vector<double>(8, -inf), std::vector<double>(8, inf),
                        std::vector<bool>(8, false));
  const std::vector<int32_t> pow{0, 1, 2}, rows{3, 4, 5};
  ASSERT_EQ(ZLM_appendcone(task, ZLM_CT_PPOW, 0.3, 3, pow.data()), 0);
  appendacc(task, ZLM_CT_RQUAD, rows);
  int64_t dom = 0;
  const int64_t afes[] = {3, 4};
  ASSERT_EQ(ZLM_appendafes(task, 2), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 3, 6, 2.0), 0);
  ASSERT_EQ(ZLM_putafefentry(task, 4, 0, 1.0), 0);
  ASSERT_EQ(ZLM_appendquadraticconedomain(task, 2, &dom), 0);
  ASSERT_EQ(ZLM_appendacc(task, dom, 2, afes, nullptr), 0);
  ZLMI_prob p;
  ASSERT_EQ(miomain_buildfromtask(task, &p), 0);
  ASSERT_EQ(p.cones.size(), 2u);
  EXPECT_EQ(p.cones[0].type, ZLMI_PROBCONE_PRIMAL_POW);
  EXPECT_EQ(p.cones[0].params, std::vector<double>{0.3});
  EXPECT_EQ(p.cones[0].members, pow);
  EXPECT_EQ(p.cones[1].type, ZLMI_PROBCONE_ROTATED_QUAD);
  EXPECT_EQ(p.cones[1].members, rows);
  EXPECT_EQ(p.incone, (std::vector<char>{1, 1, 1, 1, 1, 1, 1, 0}));
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

// The presolve on a problem with a cone: min r + x with r >= |y|, y = x - 1.5
// by a row, x integer in [0, 3] and r in no row. Without the cone r would be
// fixed at its lower bound 0 by its cost, and y, a column of one equation,
// substituted away.
TEST(ConeModel, PresolveKeepsTheConesVariables)
{
  ZLMI_prob p =
      mioload::makeprob({{0, 1, -1}}, {-1.5}, {-1.5}, {0, -inf, 0}, {inf, inf, 3}, {0, 0, 1});
  p.c = {1, 0, 1};
  p.conic = true;
  p.cones = {{ZLMI_PROBCONE_QUAD, {}, {0, 1}}};
  const ZLMI_settings s = settings();
  ZLMI_presolve_result plain;
  ZLMI_prob linear = p;
  linear.incone.clear();
  ZLMI_presolve_reduce(linear, s, &plain);
  ASSERT_FALSE(plain.infeasible);
  EXPECT_EQ(plain.reduced.ub[0], 0.0);  // what the cone forbids
  p.incone = {1, 1, 0};
  ZLMI_presolve_result res;
  ZLMI_presolve_reduce(p, s, &res);
  ASSERT_FALSE(res.infeasible);
  EXPECT_TRUE(res.stack.empty());
  EXPECT_EQ(res.reduced.lb[0], 0.0);
  EXPECT_EQ(res.reduced.ub[0], inf);
  EXPECT_EQ(res.reduced.numcon, 1);
  EXPECT_TRUE(res.reduced.conic);
  ASSERT_EQ(res.reduced.cones.size(), 1u);
  EXPECT_EQ(res.reduced.cones[0].members, (std::vector<int32_t>{0, 1}));
}

// ---- Mixed-integer conic problems against enumeration ----------------------------------------

// min (or max of the negation) c'x + t + u + r over integer x in [-2, 2]^n
// with linear rows over x, t >= |A x - b| (quadratic cone over y = A x - b),
// 2 u h >= (x_p - d)^2 with h fixed at 1/2 (rotated cone over z = x_p - d),
// and r >= |x_q - e| with r in no row: for fixed x the optimum is
// c'x + |A x - b| + (x_p - d)^2 + |x_q - e|.
struct ConicMip {
  int32_t n = 0;
  bool maximize = false;
  std::vector<double> c;
  std::vector<std::vector<double>> A, G;  // A: the cone's rows; G: linear rows G x <= g
  std::vector<double> b, g;
  int32_t p = 0, q = 0;
  double d = 0.0, e = 0.0;
};

ConicMip randommip(std::mt19937 &rng)
{
  std::uniform_int_distribution<int32_t> coef(-3, 3), dim(2, 4);
  std::uniform_real_distribution<double> side(-2.0, 2.0);
  ConicMip m;
  m.n = dim(rng);
  m.maximize = rng() % 2 == 0;
  for (int32_t j = 0; j < m.n; ++j) m.c.push_back(coef(rng));
  const int32_t k = dim(rng) - 1;
  for (int32_t i = 0; i < k; ++i) {
    std::vector<double> a(m.n, 0.0);
    // Some rows of one entry, which presolve would aggregate.
    if (i == 0)
      a[rng() % m.n] = 1.0 + rng() % 2;
    else
      for (double &v : a) v = coef(rng);
    m.A.push_back(a);
    m.b.push_back(std::nearbyint(side(rng) * 4.0) / 4.0);
  }
  const int32_t rows = 1 + rng() % 3;
  for (int32_t i = 0; i < rows; ++i) {
    std::vector<double> a(m.n);
    for (double &v : a) v = coef(rng);
    m.G.push_back(a);
    m.g.push_back(1.0 + rng() % 4);  // x = 0 is feasible
  }
  m.p = static_cast<int32_t>(rng() % m.n);
  m.q = static_cast<int32_t>(rng() % m.n);
  m.d = side(rng);
  m.e = side(rng);
  return m;
}

double enumerate(const ConicMip &m)
{
  double best = inf;
  std::vector<double> x(m.n, -2.0);
  for (;;) {
    bool ok = true;
    for (size_t i = 0; i < m.G.size() && ok; ++i) {
      double act = 0.0;
      for (int32_t j = 0; j < m.n; ++j) act += m.G[i][j] * x[j];
      ok = act <= m.g[i];
    }
    if (ok) {
      double v = 0.0, t2 = 0.0;
      for (int32_t j = 0; j < m.n; ++j) v += m.c[j] * x[j];
      for (size_t i = 0; i < m.A.size(); ++i) {
        double y = -m.b[i];
        for (int32_t j = 0; j < m.n; ++j) y += m.A[i][j] * x[j];
        t2 += y * y;
      }
      v += std::sqrt(t2) + (x[m.p] - m.d) * (x[m.p] - m.d) + std::fabs(x[m.q] - m.e);
      best = std::min(best, v);
    }
    int32_t j = 0;
    while (j < m.n && x[j] == 2.0) x[j++] = -2.0;
    if (j == m.n) break;
    x[j] += 1.0;
  }
  return m.maximize ? -best : best;
}

// The model into the task, its cones as cones or (affine) as conic rows.
void load(ZLMtask_t task, const ConicMip &m, bool affine)
{
  const double s = m.maximize ? -1.0 : 1.0;
  const auto k = static_cast<int32_t>(m.A.size());
  // Variables: x (n), t, y (k), u, h, z, r, w.
  std::vector<double> c, lb, ub;
  std::vector<bool> integer;
  auto add = [&](double cj, double l, double u, bool isint) {
    c.push_back(s * cj);
    lb.push_back(l);
    ub.push_back(u);
    integer.push_back(isint);
    return static_cast<int32_t>(c.size()) - 1;
  };
  for (int32_t j = 0; j < m.n; ++j) add(m.c[j], -2.0, 2.0, true);
  const int32_t t = add(1.0, 0.0, inf, false);
  std::vector<int32_t> y;
  for (int32_t i = 0; i < k; ++i) y.push_back(add(0.0, -inf, inf, false));
  const int32_t u = add(1.0, 0.0, inf, false), h = add(0.0, 0.5, 0.5, false);
  const int32_t z = add(0.0, -inf, inf, false), r = add(1.0, 0.0, inf, false);
  const int32_t w = add(0.0, -inf, inf, false);
  mioload::putvariables(task,
                        m.maximize ? ZLM_OBJECTIVE_SENSE_MAXIMIZE : ZLM_OBJECTIVE_SENSE_MINIMIZE, c,
                        lb, ub, integer);
  auto row = [&](const std::vector<int32_t> &ind, const std::vector<double> &val, double lo,
                 double up) {
    int32_t i = 0;
    ASSERT_EQ(ZLM_getnumcon(task, &i), 0);
    ASSERT_EQ(ZLM_appendcons(task, 1), 0);
    ASSERT_EQ(ZLM_putarow(task, i, static_cast<int32_t>(ind.size()), ind.data(), val.data()), 0);
    ASSERT_EQ(ZLM_putconbound(task, i, mioload::boundkey(lo, up), lo, up), 0);
  };
  for (int32_t i = 0; i < k; ++i) {
    std::vector<int32_t> ind{y[i]};
    std::vector<double> val{-1.0};
    for (int32_t j = 0; j < m.n; ++j)
      if (m.A[i][j] != 0.0) {
        ind.push_back(j);
        val.push_back(m.A[i][j]);
      }
    row(ind, val, m.b[i], m.b[i]);
  }
  for (size_t i = 0; i < m.G.size(); ++i) {
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (int32_t j = 0; j < m.n; ++j)
      if (m.G[i][j] != 0.0) {
        ind.push_back(j);
        val.push_back(m.G[i][j]);
      }
    row(ind, val, -inf, m.g[i]);
  }
  row({z, m.p}, {1.0, -1.0}, -m.d, -m.d);
  row({w, m.q}, {1.0, -1.0}, -m.e, -m.e);
  std::vector<int32_t> quad{t};
  quad.insert(quad.end(), y.begin(), y.end());
  const std::vector<int32_t> rot{u, h, z}, abs{r, w};
  const std::pair<int32_t, const std::vector<int32_t> *> cones[] = {
      {ZLM_CT_QUAD, &quad}, {ZLM_CT_RQUAD, &rot}, {ZLM_CT_QUAD, &abs}};
  for (const auto &[type, members] : cones) {
    if (affine)
      appendacc(task, type, *members);
    else
      ASSERT_EQ(
          ZLM_appendcone(task, type, 0.0, static_cast<int32_t>(members->size()), members->data()),
          0);
  }
}

TEST(ConeModel, MixedIntegerConicProblemsMatchEnumeration)
{
  std::mt19937 rng(7);
  for (int32_t trial = 0; trial < 60; ++trial) {
    const ConicMip m = randommip(rng);
    const double optimum = enumerate(m);
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_OFF, ZLM_PRESOLVE_MODE_FREE}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " presolve " + std::to_string(presolve));
      ZLMenv_t env = nullptr;
      ZLMtask_t task = nullptr;
      ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
      ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
      load(task, m, trial % 2 == 1);
      ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, presolve);
      // A gap the interior-point relaxations can close.
      ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-6);
      conicjudge::solveandjudge(task, optimum);
      ZLM_deletetask(&task);
      ZLM_deleteenv(&env);
    }
  }
}

// Integer optima on the side of a cone, one objective step below a worse
// solution: the interior point's bound of the node that holds such a point
// lies a few 1e-8 above the optimum (its relaxation's optimum is that
// point), and must not close the node against the cutoff of an integral
// objective (the step below a solution and 1e-8 over it). Found by the
// enumeration of small problems; each ended at the worse solution.
TEST(ConeModel, IntegerOptimaOnTheConesSide)
{
  struct tightcase {
    const char *file;
    double optimum;
  } cases[] = {
      {"cone_tight_quad6.ptf", -2.0},       // x5 = 2 = ||(1, -1, -1, -1, 0)||
      {"cone_tight_rquad3.ptf", -2.0},      // 2 x1 x0 = 2 * 1 * 2 = x2^2
      {"cone_tight_rquad_head.ptf", -1.0},  // a rotated cone with a row
      {"cone_tight_quad5.ptf", -2.0},
  };
  for (const tightcase &c : cases)
    for (int32_t presolve : {ZLM_PRESOLVE_MODE_ON, ZLM_PRESOLVE_MODE_OFF}) {
      SCOPED_TRACE(std::string(c.file) + " presolve " + std::to_string(presolve));
      conicjudge::solvefileandjudge(c.file, {{ZLM_IPAR_PRESOLVE_USE, presolve}}, c.optimum);
    }
}

// The task's presolve switch governs the mixed-integer presolve only: a
// conic relaxation child presolves all the same, since without it the
// interior-point path factors the model's slack rows as they stand (cx02-100's
// root relaxation took 0.5 s an iteration so, against 0.09 s presolved).
TEST(ConeModel, ConicRelaxationsPresolveWithTheTasksPresolveOff)
{
  std::mt19937 rng(11);
  const ConicMip m = randommip(rng);
  ZLMenv_t env = nullptr;
  ZLMtask_t task = nullptr;
  ASSERT_EQ(ZLM_makeenv(&env, nullptr), 0);
  ASSERT_EQ(ZLM_maketask(env, 0, 0, &task), 0);
  load(task, m, true);
  ASSERT_EQ(ZLM_putintparam(task, ZLM_IPAR_PRESOLVE_USE, ZLM_PRESOLVE_MODE_OFF), 0);
  ASSERT_EQ(ZLM_putdouparam(task, ZLM_DPAR_MIO_TOL_REL_GAP, 1e-6), 0);
  ASSERT_EQ(ZLM_putstrparam(task, ZLM_SPAR_MIO_DEBUG_STRING, "dumplog"), 0);
  // The relaxations' log goes to the standard output.
  testing::internal::CaptureStdout();
  conicjudge::solveandjudge(task, enumerate(m));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("> Presolve started"), std::string::npos);
  ZLM_deletetask(&task);
  ZLM_deleteenv(&env);
}

}  // namespace

namespace {

TEST(ConeModel, MembersNamesAndFeasibility)
{
  ZLMI_probcone c{ZLMI_PROBCONE_QUAD, {}, {}};
  for (int32_t j : {4, 1, 7}) ZLMI_cone_addvar(&c, j);
  EXPECT_EQ(ZLMI_cone_getsize(c), 3);
  EXPECT_EQ(ZLMI_cone_getvar(c, 2), 7);
  ZLMI_cone_removevar(&c, 0);
  EXPECT_EQ(ZLMI_cone_getvars(c), (std::vector<int32_t>{7, 1}));
  std::vector<int32_t> pos(2, -1);
  ZLMI_cone_getvarpositions(c, pos.data());
  EXPECT_EQ(pos, (std::vector<int32_t>{7, 1}));
  c.id = 3;
  ASSERT_EQ(ZLMI_cone_setdefaultname(&c, "x"), ZLMI_RES_OK);
  EXPECT_STREQ(ZLMI_cone_getname(c), "xCONETYPE_QUAD_3");
  ASSERT_EQ(ZLMI_cone_setname(&c, nullptr), ZLMI_RES_OK);
  EXPECT_EQ(ZLMI_cone_getname(c), nullptr);
  ZLMI_probcone rot{ZLMI_PROBCONE_ROTATED_QUAD, {}, {0, 1, 2}};
  rot.id = 0;
  ASSERT_EQ(ZLMI_cone_setdefaultname(&rot, ""), ZLMI_RES_OK);
  EXPECT_STREQ(ZLMI_cone_getname(rot), "CONETYPE_ROTATED_QUAD_0");

  // (1, 0, 0) is in Q^3, (0, 1, 0) at distance 1/sqrt 2, (-1, 0, 0) at 1.
  const ZLMI_probcone q{ZLMI_PROBCONE_QUAD, {}, {0, 1, 2}};
  struct Case {
    std::vector<double> x;
    double tol;
    bool feasible;
  };
  for (const Case &k : {Case{{1, 0, 0}, 0.0, true}, Case{{0, 1, 0}, 0.7, false},
                        Case{{0, 1, 0}, 0.71, true}, Case{{-1, 0, 0}, 0.99, false}}) {
    bool feasible = !k.feasible;
    ASSERT_EQ(ZLMI_cone_issolfeas(q, k.x.data(), k.tol, &feasible), 0);
    EXPECT_EQ(feasible, k.feasible) << k.x[0] << " " << k.x[1] << " " << k.tol;
  }
  // Another type is not measured here.
  const ZLMI_probcone e{ZLMI_PROBCONE_PRIMAL_EXP, {}, {0, 1, 2}};
  bool flag = false;
  const double x[] = {1, 1, 0};
  EXPECT_EQ(ZLMI_cone_issolfeas(e, x, 1.0, &flag), 1);
}

}  // namespace
