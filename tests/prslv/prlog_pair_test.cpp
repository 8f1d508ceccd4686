// Pairs of opposite parallel columns: a pair whose shared row implies a
// lower bound, and chains of split variables merged into their first pair.
// Every history must map the reduced optimum back to an optimum of the
// problem as handed in, in both postsolves (reduce_check.h); the chains are
// drawn at random from a seed over bounds, costs and the other rows.
#include <gtest/gtest.h>

#include <random>

#include "prslv/prlogred.h"
#include "prslv/prslvstk.h"
#include "reduce_check.h"

namespace {

int32_t dupvarpair(PresolveFixture &f, int32_t j1, double m1, int32_t j2, double m2, int32_t i)
{
  std::vector<int32_t> r1 = f.colrows(j1), r2 = f.colrows(j2);
  std::vector<double> v1 = f.colvals(j1), v2 = f.colvals(j2);
  return prslv_dupvarpair(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), j1, m1,
                          static_cast<int32_t>(r1.size()), r1.data(), v1.data(), j2, m2,
                          static_cast<int32_t>(r2.size()), r2.data(), v2.data(), i);
}

TEST(DupVarPair, OneOfThePairIsFixedAndTheOtherLosesItsLowerBound)
{
  const double inf = kInf;
  struct Case {
    const char *label;
    int32_t bkc;
    double blc, buc;
    double a;         // entry of x0 in row 0; x1 has -a there
    int32_t fixed;    // the column fixed at 0
    int32_t keptkey;  // the other one's key afterwards
    double bux1;      // upper bound of x1
  } cases[] = {
      {"upper row, positive entry", BK_UP, -inf, 0, 1, 0, BK_FR, inf},
      {"upper row, negative entry", BK_UP, -inf, -1, -1, 1, BK_FR, inf},
      {"equality at 0", BK_FX, 0, 0, 2, 0, BK_UP, 6},
      {"lower row", BK_LO, 0.5, inf, -1, 0, BK_UP, 6},
  };
  for (const Case &c : cases) {
    // x0 - x1 carries the pair; x2 completes row 1; costs pass the dual test.
    Lp lp;
    lp.bkc = {c.bkc, BK_FX};
    lp.blc = {c.blc, 2};
    lp.buc = {c.buc, 2};
    lp.cc = {0, 0};
    lp.bkx = {BK_LO, c.bux1 < inf ? BK_RA : BK_LO, BK_RA};
    lp.blx = {0, 0, 0};
    lp.bux = {inf, c.bux1, 5};
    lp.cx = {1, 0.5, 1};
    lp.cols = {{{0, c.a}, {1, 1}}, {{0, -c.a}, {1, -1}}, {{1, 1}}};
    PresolveFixture f(lp);
    ASSERT_EQ(prslv_save_problem(f.p()), 0);
    ASSERT_EQ(dupvarpair(f, 0, 1.0, 1, -1.0, 0), 0) << c.label;
    EXPECT_EQ(f.lp().bkx[c.fixed], BK_FX) << c.label;
    EXPECT_EQ(f.lp().bkx[1 - c.fixed], c.keptkey) << c.label;
    expect_recovers(f, lp, true, c.label);
  }
}

// A chain of k + 1 split pairs: pair l is (2l, 2l + 1) with opposite
// columns; chain row n holds s_n on pair n and alpha_n on pair n + 1; two
// more rows tie the pairs to each other.
struct Chain {
  Lp lp;
  int32_t k;
};

Chain random_chain(std::mt19937 &gen, int32_t k)
{
  std::uniform_int_distribution<int> small(-2, 2), pick(0, 2), sgn(0, 1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double inf = kInf;
  int32_t nv = 2 * k + 2, m = k + 2;
  Chain c{Lp(), k};
  Lp &lp = c.lp;
  lp.cols.assign(nv, {});
  for (int32_t n = 0; n < k; ++n) {
    lp.bkc.push_back(BK_FX);
    lp.blc.push_back(0);
    lp.buc.push_back(0);
    lp.cc.push_back(0);
    double s = (sgn(gen) ? 1.0 : -1.0) * (1 + pick(gen));
    double alpha = -(1 + pick(gen));
    lp.cols[2 * n].push_back({n, s});
    lp.cols[2 * n + 1].push_back({n, -s});
    lp.cols[2 * n + 2].push_back({n, alpha});
    lp.cols[2 * n + 3].push_back({n, -alpha});
  }
  for (int32_t i = k; i < m; ++i) {
    int32_t kind = pick(gen);
    double v = small(gen);
    lp.bkc.push_back(kind == 0 ? BK_LO : kind == 1 ? BK_UP : BK_RA);
    lp.blc.push_back(kind == 1 ? -inf : v - 1);
    lp.buc.push_back(kind == 0 ? inf : v + 3);
    lp.cc.push_back(0.25 * small(gen));
    for (int32_t l = 0; l <= k; ++l) {
      double e = small(gen);
      if (e == 0.0) continue;
      lp.cols[2 * l].push_back({i, e});
      lp.cols[2 * l + 1].push_back({i, -e});
    }
  }
  const double uppers[3] = {inf, 3, 7};
  for (int32_t v = 0; v < nv; ++v) {
    double up = uppers[pick(gen)];
    lp.bkx.push_back(up < inf ? BK_RA : BK_LO);
    lp.blx.push_back(0);
    lp.bux.push_back(up);
  }
  for (int32_t l = 0; l <= k; ++l) {
    double c0 = small(gen);
    lp.cx.push_back(c0);
    lp.cx.push_back(-c0 + unit(gen));
  }
  return c;
}

TEST(PairChain, ChainsOfSplitPairsMapBackInBothDrivers)
{
  std::mt19937 gen(20240611);
  int32_t solved = 0;
  for (int32_t trial = 0; trial < 160; ++trial) {
    int32_t k = 1 + trial % 2;
    Chain c = random_chain(gen, k);
    if (!tinylp::solve(c.lp)) continue;
    ++solved;
    PresolveFixture f(c.lp);
    int32_t nv = 2 * k + 2;
    std::vector<int32_t> vars(nv), rows(k), colrows;
    std::vector<double> colvals;
    for (int32_t v = 0; v < nv; ++v) {
      vars[v] = v;
      std::vector<int32_t> r = f.colrows(v);
      std::vector<double> x = f.colvals(v);
      colrows.insert(colrows.end(), r.begin(), r.end());
      colvals.insert(colvals.end(), x.begin(), x.end());
    }
    for (int32_t n = 0; n < k; ++n) rows[n] = n;
    double mult = 0.0;
    int32_t count = 0;
    std::vector<int32_t> outrows(c.lp.m());
    std::vector<double> outvals(c.lp.m());
    std::string label = "trial " + std::to_string(trial);
    ASSERT_EQ(prslv_pairchain(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), k, vars.data(),
                              rows.data(), colrows.data(), colvals.data(), &mult, &count,
                              outrows.data(), outvals.data()),
              0)
        << label;
    EXPECT_EQ(mult, -1.0);
    std::vector<std::pair<int32_t, double>> primary, secondary;
    for (int32_t e = 0; e < count; ++e) {
      primary.emplace_back(outrows[e], outvals[e]);
      secondary.emplace_back(outrows[e], mult * outvals[e]);
    }
    put_column(f, 0, primary);
    put_column(f, 1, secondary);
    for (int32_t n = 0; n < k; ++n) EXPECT_EQ(f.lp().bkc[n], BK_FR) << label;
    for (int32_t v = 2; v < nv; ++v) EXPECT_EQ(f.lp().bkx[v], BK_FX) << label;
    expect_recovers(f, c.lp, true, label);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(solved, 40);
}

}  // namespace
