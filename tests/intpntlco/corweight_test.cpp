// The two-variable program that weights an extra centrality corrector:
// the planar dual simplex from (α, β) = (1, 0) must end at a step α ≤ 1
// that keeps every entry above −1e-6 of its value, whatever the order of
// the entries and however many passes over them it takes, and at least as
// long as the best one with a weight β ≥ 0 (the vertex of all pairs of
// constraints). β ≥ 0 starts as an active constraint; once it has left,
// the walk over the entries never brings it back, so β may end negative
// (the caller then leaves the corrector out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "intpntlco/corweight.h"

namespace {

struct entry {
  double x, dx, dxc;
};

// The walk of the callers: cyclic passes until a whole cycle makes no
// exchange.
void solve(const std::vector<entry> &list, double *a, double *b)
{
  const int64_t total = static_cast<int64_t>(list.size());
  corweight_plane pl(total);
  while (pl.feasible && pl.satisfied < total)
    for (const entry &e : list)
      if (pl.feasible && pl.satisfied < total) pl.constrain(e.dx, e.dxc, e.x);
  pl.weights(a, b);
}

bool holds(const std::vector<entry> &list, double a, double b, double tol, bool signed_b)
{
  if (a > 1.0 + 1e-12 || (signed_b && b < -1e-12)) return false;
  for (const entry &e : list)
    if (e.x + a * e.dx + b * e.dxc < -tol * std::max(e.x, 1e-300)) return false;
  return true;
}

// The largest α over the vertices of every pair of constraints (α = 1,
// β = 0 and the entries' boundaries).
double best(const std::vector<entry> &list)
{
  std::vector<entry> rows(list);
  rows.push_back({1.0, -1.0, 0.0});  // 1 − α ≥ 0
  rows.push_back({0.0, 0.0, 1.0});   // β ≥ 0
  double top = -HUGE_VAL;
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t k = i + 1; k < rows.size(); ++k) {
      const entry &p = rows[i], &q = rows[k];
      const double det = p.dx * q.dxc - p.dxc * q.dx;
      if (std::fabs(det) < 1e-14) continue;
      const double a = (-p.x * q.dxc + q.x * p.dxc) / det;
      const double b = (-q.x * p.dx + p.x * q.dx) / det;
      if (holds(list, a, b, 1e-9, true)) top = std::max(top, a);
    }
  return top;
}

TEST(CorrectorWeight, SmallCases)
{
  struct Case {
    std::vector<entry> list;
    double a, b;
  };
  const Case cases[] = {
      // Nothing listed, or nothing in the way: the start (1, 0).
      {{}, 1.0, 0.0},
      {{{1.0, -0.5, 3.0}, {2.0, 1.0, -1.0}}, 1.0, 0.0},
      // The step alone stops at 1/2 and the corrector cannot help.
      {{{1.0, -2.0, 0.0}}, 0.5, 0.0},
      // The corrector lets the full step through with the least weight.
      {{{1.0, -2.0, 1.0}}, 1.0, 1.0},
      // The corrector helps one entry and hurts the other: the two meet.
      {{{1.0, -2.0, 1.0}, {1.0, 0.0, -1.0}}, 1.0, 1.0},
      {{{1.0, -3.0, 1.0}, {1.0, 0.0, -1.0}}, 2.0 / 3.0, 1.0},
      // Three entries, the vertex of the last two under the first's cap.
      {{{1.0, 0.0, -1.0}, {1.0, -1.0, -0.25}, {1.0, -4.0, 2.0}}, 0.75, 1.0},
  };
  for (const Case &c : cases) {
    double a = -1.0, b = -1.0;
    solve(c.list, &a, &b);
    EXPECT_NEAR(c.a, a, 1e-12) << c.list.size();
    EXPECT_NEAR(c.b, b, 1e-12) << c.list.size();
    EXPECT_TRUE(holds(c.list, a, b, 1.01e-6, false));
  }
}

TEST(CorrectorWeight, LargestStepOnRandomLists)
{
  std::mt19937 gen(2027);
  std::uniform_real_distribution<double> value(0.01, 10.0), dir(-5.0, 5.0);
  std::uniform_int_distribution<int> size(1, 40);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<entry> list(size(gen));
    for (entry &e : list) e = {value(gen), dir(gen), dir(gen)};
    // Some lists repeat an entry: degenerate vertices.
    if (trial % 5 == 0) list.insert(list.end(), list.begin(), list.end());
    double a = 0.0, b = 0.0;
    solve(list, &a, &b);
    ASSERT_TRUE(holds(list, a, b, 1.01e-6, false)) << trial;
    // The exchanges stop within the tolerance: never much below the best.
    ASSERT_GE(a, best(list) * (1.0 - 1e-5) - 1e-9) << trial;
  }
}

TEST(CorrectorWeight, NoWeightKeepsANegativeEntry)
{
  // x = −1 cannot be lifted by a corrector that lowers it further.
  double a = 1.0, b = 1.0;
  solve({{-1.0, 0.0, -1.0}}, &a, &b);
  EXPECT_EQ(0.0, a);
  EXPECT_EQ(0.0, b);
}

}  // namespace
