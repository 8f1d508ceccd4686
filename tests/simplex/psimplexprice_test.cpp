// The primal pricing: which item enters, and in which direction, by the
// attractiveness rules of the select methods; a stale candidate is never
// returned; the superbasic search when nothing is attractive.
#include "simplex/psimplexprice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "columns.h"
#include "cpub/sysenv.h"
#include "cpub/test_env.h"
#include "simplex/psimplexrow.h"
#include "simplex/simplexlist.h"
#include "simplex/simplexparam.h"
#include "simplex/simplexstat.h"
#include "simplex/usimplex.h"
#include "zolma.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Two rows, three variables: variable j's column has entries in both rows.
struct PriceFixture : ::testing::Test {
  static constexpr int32_t m = 2, n = 3, N = m + n;
  TestEnv env = make_test_env();
  simplexparamt par{};
  simplexstatt stat{};
  Columns cols{env.get(), m, {{{0, 1.0}, {1, 1.0}}, {{0, 2.0}, {1, -1.0}}, {{0, 1.0}, {1, 3.0}}}};
  std::vector<double> cc = std::vector<double>(m, 0.0), c = std::vector<double>(n, 0.0);
  std::vector<int32_t> bkc = std::vector<int32_t>(m, ZLM_BK_RA),
                       bkx = std::vector<int32_t>(n, ZLM_BK_RA);
  std::vector<double> blc = std::vector<double>(m, -1.0), buc = std::vector<double>(m, 1.0),
                      blx = std::vector<double>(n, 0.0), bux = std::vector<double>(n, 4.0);
  std::vector<int32_t> skc = std::vector<int32_t>(m, ZLM_SK_BAS),
                       skx = std::vector<int32_t>(n, ZLM_SK_LOW);
  std::vector<double> xc = std::vector<double>(m, 0.0), xx = std::vector<double>(n, 0.0);
  std::vector<double> y = std::vector<double>(m, 0.0), d = std::vector<double>(n, 0.0);
  std::vector<double> y1 = std::vector<double>(m, 0.0), d1 = std::vector<double>(n, 0.0);
  std::vector<double> wc = std::vector<double>(m, 1.0), wx = std::vector<double>(n, 1.0);
  std::vector<int32_t> items = std::vector<int32_t>(N, 0), marks = std::vector<int32_t>(N, 0);
  std::vector<double> values = std::vector<double>(N, 0.0);
  simplexlistt cand{};
  std::vector<int32_t> list = {0, 1, 2}, listmark = std::vector<int32_t>(n, 0),
                       last = std::vector<int32_t>(n, 0);
  psimplex_partiallist pl{};
  int32_t sbstart = 0;

  void SetUp() override
  {
    simplex_default_settings(&par);
    simplex_stat_init(env.get(), &stat);
    stat.slot = 1;
    std::fill(marks.begin(), marks.end(), 0);
    std::fill(values.begin(), values.end(), 0.0);
    simplex_list_init(m, n, N, 0, items.data(), marks.data(), values.data(), &cand);
    pl = psimplex_partiallist{0, list.data(), listmark.data(), last.data(), wx.data()};
  }
  // The reduced costs of the phase-two duals y, kept in d.
  void keep_reduced_costs()
  {
    for (int32_t j = 0; j < n; ++j) {
      d[j] = c[j];
      for (int64_t e = cols.a->begin[j]; e < cols.a->end[j]; ++e)
        d[j] -= y[cols.a->index[e]] * cols.a->value[e];
    }
  }
  struct result {
    int32_t entering, direction;
    double redcost;
  };
  result price(int32_t method, double tol = 1e-6)
  {
    const psimplex_pricedata p{
        m,          n,          cc.data(),  c.data(),   cols.a,     bkc.data(), bkx.data(),
        blc.data(), buc.data(), blx.data(), bux.data(), skc.data(), skx.data(), xc.data(),
        xx.data(),  y.data(),   d.data(),   y1.data(),  d1.data(),  wc.data(),  wx.data()};
    result r{-1, 0, 0.0};
    psimplex_price(env.get(), &par, 1, method, method, &stat, &cand, &p, nullptr, nullptr, nullptr,
                   2, tol, &r.entering, &r.redcost, &r.direction, &sbstart, par.primalfreq, &pl, 0);
    return r;
  }
};

TEST_F(PriceFixture, OneAttractiveItemEntersInTheDirectionThatLowersTheCost)
{
  // Each case makes exactly one item attractive; every method finds it.
  struct Case {
    const char *what;
    int32_t item, status;
    double cost;  // of the variable (the duals stay 0)
    int32_t direction;
  };
  const Case cases[] = {
      {"at lower, negative reduced cost", m + 1, ZLM_SK_LOW, -3.0, 1},
      {"at upper, positive reduced cost", m + 2, ZLM_SK_UPR, 2.0, -1},
      {"superbasic, positive reduced cost", m + 0, ZLM_SK_SUPBAS, 0.5, -2},
      {"superbasic, negative reduced cost", m + 2, ZLM_SK_SUPBAS, -0.5, 2},
  };
  for (int32_t method = 1; method <= 9; ++method)
    for (const Case &k : cases) {
      SetUp();
      std::fill(c.begin(), c.end(), 0.0);
      std::fill(skx.begin(), skx.end(), ZLM_SK_LOW);
      // A fixed item and one at lower with a positive reduced cost are
      // never attractive.
      skx[(k.item - m + 1) % n] = ZLM_SK_FIX;
      c[(k.item - m + 1) % n] = -5.0;
      c[(k.item - m + 2) % n] = 1.0;
      skx[k.item - m] = k.status;
      c[k.item - m] = k.cost;
      keep_reduced_costs();
      const result r = price(method);
      const std::string label = std::string(k.what) + ", method " + std::to_string(method);
      EXPECT_EQ(r.entering, k.item) << label;
      EXPECT_EQ(r.direction, k.direction) << label;
      EXPECT_DOUBLE_EQ(r.redcost, k.cost) << label;
    }
}

TEST_F(PriceFixture, PartialPricingCountsItsWork)
{
  // Method 1 counts 1 per constraint it scans (basic ones too) and the
  // column's entries (2 here) per variable it prices; the scan passes over
  // the fixed variable. A listed candidate is priced again, fixed or not.
  const auto work = [this] { return bigint_todouble(&stat.pricework); };
  c = {-3.0, 0.0, 1.0};
  skx[1] = ZLM_SK_FIX;
  keep_reduced_costs();
  EXPECT_EQ(work(), 0.0);
  const result r = price(1);
  EXPECT_EQ(r.entering, m + 0);
  EXPECT_EQ(work(), 1 + 1 + 2 + 2);
  SetUp();
  simplex_list_set(env.get(), &cand, m + 1, 1.0);
  price(1);
  EXPECT_EQ(work(), 2 + 1 + 1 + 2 + 2);
  // The sampled methods price from the kept reduced costs: no work here.
  SetUp();
  price(5);
  EXPECT_EQ(work(), 0.0);
}

TEST_F(PriceFixture, StaleCandidateIsNotReturned)
{
  // Variable 0 was listed while attractive, but its reduced cost now has
  // the sign of its bound; variable 2 is the one that qualifies.
  c = {1.0, 0.0, -1.0};
  keep_reduced_costs();
  simplex_list_set(env.get(), &cand, m + 0, 100.0);
  for (int32_t method : {2, 3, 5}) {
    const result r = price(method);
    EXPECT_EQ(r.entering, m + 2) << method;
    EXPECT_EQ(r.direction, 1) << method;
    simplex_list_set(env.get(), &cand, m + 0, 100.0);
  }
}

TEST_F(PriceFixture, SuperbasicSearchMovesTowardsABound)
{
  // Nothing is attractive (all reduced costs 0). A free superbasic item
  // near zero is passed over; a ranged one midway between its bounds moves
  // down; one nearer its upper bound moves up.
  struct Case {
    int32_t key;
    double lo, up, x;
    int32_t entering, direction;
  };
  const Case cases[] = {
      {ZLM_BK_FR, -kInf, kInf, 1e-9, N, 0},   {ZLM_BK_FR, -kInf, kInf, 3.0, m + 1, -2},
      {ZLM_BK_RA, 0.0, 4.0, 2.0, m + 1, -2},  {ZLM_BK_RA, 0.0, 4.0, 3.0, m + 1, 2},
      {ZLM_BK_LO, 0.0, kInf, 3.0, m + 1, -2},
  };
  for (const Case &k : cases) {
    SetUp();
    sbstart = 0;
    skx[1] = ZLM_SK_SUPBAS;
    bkx[1] = k.key;
    blx[1] = k.lo;
    bux[1] = k.up;
    xx[1] = k.x;
    const result r = price(3);
    EXPECT_EQ(r.entering, k.entering) << k.key << " " << k.x;
    if (k.entering < N) {
      EXPECT_EQ(r.direction, k.direction) << k.key << " " << k.x;
      EXPECT_EQ(sbstart, k.entering);
    }
  }
}

TEST_F(PriceFixture, SelectMethodOutsideTheRangeIsFatal)
{
  EXPECT_DEATH(
      {
        sysenv_setprintfunc(env.get(), 0, nullptr,
                            [](void *, const char *text) { std::fputs(text, stderr); });
        price(12);
      },
      "select_method: 12");
}

}  // namespace
