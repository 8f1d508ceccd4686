// The primal simplex's pricing keeps each column's merit between iterations
// and scores again only the columns whose reduced cost, weight, status or
// scale changed. The merit set must name the column a scan in index order
// would (the first of the largest merits above -1) after any pattern of
// changes, count the NaN merits, and survive touches of all. The primal
// runs cover many blocks of columns, bound flips, ties between copies of a
// column and both phases, and judge every claimed optimum by the basis it
// leaves: the duals solved afresh from it must price every nonbasic column
// right, and the point must satisfy the rows and the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/simlpinput.h"
#include "cpub/test_env.h"
#include "simng/lopro.h"

#include "simng/psim.h"

namespace {

// Random rounds of changed merits, scored at once or touched (few or
// many, ties from a small set of values, non-candidates, NaN and negative
// merits above -1) against a scan: the best, the NaN count and the
// candidate count.
TEST(PsimMeritSet, BestAsAScanFindsIt)
{
  const double NINF = -std::numeric_limits<double>::infinity();
  const double values[] = {NINF, NINF, -0.5, 0.0, 1.0, 2.0, 2.0, 3.0, 3.0, 7.5};
  for (const int32_t n : {1, 63, 64, 65, 300, 1000}) {
    SCOPED_TRACE(n);
    std::mt19937 gen(static_cast<uint32_t>(n));
    std::vector<double> truth(n, NINF);
    std::vector<uint8_t> nan(n, 0);
    psim_meritset set;
    set.init(n);
    auto score = [&](int32_t j, bool &isnan) {
      isnan = nan[j] != 0;
      return truth[j];
    };
    for (int32_t round = 0; round < 400; ++round) {
      const int32_t kind = round % 7;
      const int32_t changes = kind == 0 ? n : (kind == 1 ? n / 3 + 1 : 1 + round % 5);
      if (kind == 2) set.touch_all();
      for (int32_t k = 0; k < changes; ++k) {
        const int32_t j = static_cast<int32_t>(gen() % n);
        truth[j] = values[gen() % 10];
        nan[j] = gen() % 97 == 0;
        if (nan[j]) truth[j] = NINF;
        if (gen() % 2 == 0) {
          set.set(j, truth[j], nan[j] != 0);  // scored at once
        } else {
          set.touch(j);
        }
        if (gen() % 3 == 0) set.touch(j);  // touched twice
      }
      set.update(score);
      int32_t best = -1, nnan = 0, ncand = 0;
      double top = -1.0;
      for (int32_t j = 0; j < n; ++j) {
        nnan += nan[j];
        ncand += truth[j] > -1.0;
        if (truth[j] > top) {
          top = truth[j];
          best = j;
        }
      }
      ASSERT_EQ(set.best, best) << round;
      ASSERT_EQ(set.nnan, nnan) << round;
      ASSERT_EQ(set.ncand, ncand) << round;
    }
  }
}

struct pricing_case {
  int32_t m, n;
  double density;
  int32_t copies;    // columns that repeat an earlier column and its cost
  bool boxed;        // every column boxed (bound flips), else some free above
  bool feasible_x0;  // the rows hold a point inside the bounds
  uint32_t seed;
};

// Checks the basis a run left: primal feasibility within 1e-7, the rows to
// 1e-7, and the sign of every nonbasic reduced cost c − aᵀy for y solved
// afresh from the basic costs (1e-7).
void expect_optimal_basis(simstate<R64> &st, const lopro &lp)
{
  st.refactor();
  std::vector<R64> y(st.m, 0.0);
  for (int32_t i = 0; i < st.m; ++i) y[i] = st.cost[st.head[i]];
  st.fac.btran(y.data());
  std::vector<R64> ax(st.m, 0.0);
  for (int32_t j = 0; j < st.nt; ++j) {
    const double x = st.x[j];
    EXPECT_GE(x, st.lo[j] - 1e-7) << j;
    EXPECT_LE(x, st.up[j] + 1e-7) << j;
    if (x != 0.0) lopro_addcol(lp, j, R64(x), ax.data());
    if (st.where[j] >= 0) continue;
    const double d = st.cost[j] - lopro_dot(lp, j, y.data());
    if (st.lo[j] == st.up[j]) continue;
    if (st.x[j] <= st.lo[j]) {
      EXPECT_GE(d, -1e-7) << j;
    } else if (st.x[j] >= st.up[j]) {
      EXPECT_LE(d, 1e-7) << j;
    } else {
      EXPECT_NEAR(d, 0.0, 1e-7) << j;
    }
  }
  for (int32_t i = 0; i < st.m; ++i) EXPECT_NEAR(ax[i], st.rhs[i], 1e-7) << i;
}

TEST(PsimPricing, ClaimedOptimaHoldOnTheirBasis)
{
  TestEnv env = make_test_env();
  const pricing_case cases[] = {
      {20, 150, 0.15, 0, true, true, 1},    // a few blocks, flips
      {40, 400, 0.08, 40, true, true, 2},   // ties between copies
      {30, 600, 0.05, 0, false, true, 3},   // long rows, some columns free above
      {60, 300, 0.30, 20, true, false, 4},  // phase 1 first, dense rows
      {5, 1000, 0.50, 100, true, true, 5},  // rows touch most columns
  };
  for (const pricing_case &pc : cases) {
    SCOPED_TRACE(pc.seed);
    std::mt19937 gen(pc.seed);
    std::uniform_real_distribution<double> u01(0.0, 1.0);
    std::vector<int64_t> ptr{0};
    std::vector<int32_t> sub;
    std::vector<double> val, c, bl, bu, x0;
    for (int32_t j = 0; j < pc.n; ++j) {
      const int32_t copy = j >= pc.copies && j < 2 * pc.copies ? j - pc.copies : -1;
      if (copy >= 0) {
        for (int64_t k = ptr[copy]; k < ptr[copy + 1]; ++k) {
          sub.push_back(sub[k]);
          val.push_back(val[k]);
        }
        c.push_back(c[copy]);
      } else {
        for (int32_t i = 0; i < pc.m; ++i)
          if (u01(gen) < pc.density) {
            sub.push_back(i);
            val.push_back(std::round(u01(gen) * 18.0 - 9.0) + 0.5);
          }
        c.push_back(std::round(u01(gen) * 20.0 - 10.0));
      }
      ptr.push_back(static_cast<int64_t>(sub.size()));
      bl.push_back(0.0);
      bu.push_back(pc.boxed || j % 3 != 0 ? 1.0 + std::floor(u01(gen) * 4.0) : 1e30);
      x0.push_back(std::min(bu.back(), 3.0) * u01(gen));
    }
    std::vector<double> b(pc.m, 0.0);
    for (int32_t j = 0; j < pc.n; ++j)
      for (int64_t k = ptr[j]; k < ptr[j + 1]; ++k) b[sub[k]] += val[k] * x0[j];
    if (!pc.feasible_x0)
      for (double &v : b) v = std::round(v);  // still feasible, far from the crash point
    // Unbounded columns above keep their costs non-negative so that the
    // optimum is finite.
    for (int32_t j = 0; j < pc.n; ++j)
      if (bu[j] >= 1e30) {
        bu[j] = INFINITY;
        c[j] = std::fabs(c[j]);
      }
    lopro lp;
    ASSERT_TRUE(lopro_build(lp, zolmatest::simlpinput(pc.m, ptr, sub, val, c, b, bl, bu), false));
    simtask_settings set;
    simstate<R64> st(lp, set, env.get());
    st.crash_basis();
    st.refactor();
    simtask_info info{};
    const simloop out = psim_primal(st, &info);
    if (pc.feasible_x0) {
      ASSERT_EQ(out, SIMLOOP_OPTIMAL);
    } else if (out != SIMLOOP_OPTIMAL) {
      // Rounding the rows may leave no point within the bounds; the
      // verdict must then be the certificate.
      EXPECT_EQ(out, SIMLOOP_INFEASIBLE);
      continue;
    }
    EXPECT_GT(st.iter_primal, 0);
    expect_optimal_basis(st, lp);
  }
}

}  // namespace
