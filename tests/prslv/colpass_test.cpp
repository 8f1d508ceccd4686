// The column pass: doubleton variable chains found, committed and written
// back into both copies of the matrix, the tests that refuse a
// substitution, and random problems whose outcome must recover.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cpub/spmat.h"
#include "prslv/prslv_colpass.h"
#include "prslv/prslvstk.h"
#include "prslv/reduce.h"
#include "random_lp.h"
#include "reduce_check.h"
#include "zolma.h"

namespace {

// Whether a record of the type is on the stack.
bool has_record(prslv *p, int32_t wanted)
{
  prslvstk_pop_begin(p);
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  bool found = false;
  while (prslvstk_pop(p, &type, &ints, &dbls)) found = found || type == wanted;
  return found;
}

int32_t colpass(PresolveFixture &f)
{
  return prslv_column_pass(&f.settings(), f.p(), &f.sol(), &f.stats(), &f.work(), f.acolt(),
                           nullptr);
}

// Root c0: x0 + 2 x1 in [0, 10]; c1: x1 + x2 = 3; c2: -x2 + x3 <= 4.
// x1 and x2 free doubletons, x0 in [0, 10] also in c3: x0 + x3 <= 12.
Lp chain_lp(double k)
{
  Lp lp;
  lp.bkc = {BK_RA, BK_FX, BK_UP, BK_UP};
  lp.blc = {0.0, 3.0, -kInf, -kInf};
  lp.buc = {10.0, 3.0, 4.0, 12.0};
  lp.cc = {0.0, 0.0, 0.0, 0.0};
  lp.bkx = {BK_RA, BK_FR, BK_FR, BK_RA};
  lp.blx = {0.0, -kInf, -kInf, 0.0};
  lp.bux = {10.0, kInf, kInf, 5.0};
  lp.cx = {1.0, 1.0, 2.0, 1.0};
  lp.cols = {{{0, 1.0}, {3, 1.0}}, {{0, k}, {1, 1.0}}, {{1, 1.0}, {2, -1.0}}, {{2, 1.0}, {3, 1.0}}};
  return lp;
}

TEST(PrslvColumnPass, ChainCommittedAndWrittenBack)
{
  Lp lp = chain_lp(2.0);
  PresolveFixture f(lp);
  ASSERT_EQ(colpass(f), 0);
  EXPECT_EQ(f.stats().status, 0);
  EXPECT_TRUE(has_record(f.p(), DOUBLETONCHAIN));
  int32_t freed = 0;
  for (int32_t i = 0; i < lp.m(); ++i) freed += f.lp().bkc[i] == BK_FR;
  EXPECT_GE(freed, 1);
  // The row-wise copy agrees with the columns.
  spmatt *check = nullptr;
  spmat_transpose(f.p()->a, nullptr, 0, 0, &check);
  for (int32_t i = 0; i < lp.m(); ++i) {
    if (f.lp().bkc[i] == BK_FR) continue;
    std::vector<std::pair<int32_t, double>> a, b;
    for (int64_t q = check->begin[i]; q < check->end[i]; ++q)
      if (f.lp().bkx[check->index[q]] != BK_FX) a.emplace_back(check->index[q], check->value[q]);
    for (int64_t q = f.acolt()->begin[i]; q < f.acolt()->end[i]; ++q)
      if (f.lp().bkx[f.acolt()->index[q]] != BK_FX)
        b.emplace_back(f.acolt()->index[q], f.acolt()->value[q]);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "row " << i;
  }
  spmat_destroy(&check);
  expect_recovers(f, lp, false, "chain");
}

// c0: x0 + x1 <= 10; c1: x0 + x2 = 3; c2: x1 + x3 = 4, x0, x2, x3 >= 0.
// x0 is a doubleton of c0 and c1 that neither row implies free; x1, a
// doubleton of c0 and c2, substitutes when it is free, and with a lower
// bound no root has a doubleton that can start a chain.
TEST(PrslvColumnPass, OnlyRootsWithAnImpliedFreeDoubletonChange)
{
  struct Case {
    const char *name;
    int32_t bk1;
    bool chain;
  };
  for (const Case &c : {Case{"x1 free", BK_FR, true}, Case{"x1 bounded below", BK_LO, false}}) {
    Lp lp;
    lp.bkc = {BK_UP, BK_FX, BK_FX};
    lp.blc = {-kInf, 3.0, 4.0};
    lp.buc = {10.0, 3.0, 4.0};
    lp.cc = {0.0, 0.0, 0.0};
    lp.bkx = {BK_LO, c.bk1, BK_LO, BK_LO};
    lp.blx = {0.0, c.bk1 == BK_FR ? -kInf : 0.0, 0.0, 0.0};
    lp.bux = {kInf, kInf, kInf, kInf};
    lp.cx = {1.0, -1.0, 2.0, 1.0};
    lp.cols = {{{0, 1.0}, {1, 1.0}}, {{0, 1.0}, {2, 1.0}}, {{1, 1.0}}, {{2, 1.0}}};
    PresolveFixture f(lp);
    const Lp before = f.lp();
    const std::vector<int32_t> minninf(f.work().minninf, f.work().minninf + lp.m()),
        maxninf(f.work().maxninf, f.work().maxninf + lp.m());
    const std::vector<double> actmin(f.work().actmin, f.work().actmin + lp.m()),
        actmax(f.work().actmax, f.work().actmax + lp.m());
    ASSERT_EQ(colpass(f), 0) << c.name;
    EXPECT_EQ(f.stats().status, 0) << c.name;
    EXPECT_EQ(has_record(f.p(), DOUBLETONCHAIN), c.chain) << c.name;
    if (c.chain) {
      expect_recovers(f, lp, false, c.name);
      continue;
    }
    EXPECT_EQ(f.p()->stk_num, 0) << c.name;
    EXPECT_EQ(f.lp().bkc, before.bkc) << c.name;
    EXPECT_EQ(f.lp().blc, before.blc) << c.name;
    EXPECT_EQ(f.lp().buc, before.buc) << c.name;
    EXPECT_EQ(f.lp().bkx, before.bkx) << c.name;
    EXPECT_EQ(std::vector<int32_t>(f.work().minninf, f.work().minninf + lp.m()), minninf);
    EXPECT_EQ(std::vector<int32_t>(f.work().maxninf, f.work().maxninf + lp.m()), maxninf);
    EXPECT_EQ(std::vector<double>(f.work().actmin, f.work().actmin + lp.m()), actmin);
    EXPECT_EQ(std::vector<double>(f.work().actmax, f.work().actmax + lp.m()), actmax);
  }
}

TEST(PrslvColumnPass, SwitchedOff)
{
  Lp lp = chain_lp(2.0);
  PresolveFixture f(lp);
  f.settings().doubleton_vars = 0;
  f.settings().log_level = 5;
  ASSERT_EQ(colpass(f), 0);
  EXPECT_EQ(f.p()->stk_num, 0);
  EXPECT_EQ(captured().find("Check doubleton variables"), std::string::npos);
}

TEST(PrslvColumnPass, RandomProblemsRecover)
{
  int32_t solved = 0;
  int64_t reductions = 0;
  for (uint32_t seed = 3000; seed < 3500; ++seed) {
    Lp lp = random_lp(seed, 3, 4);
    PresolveFixture f(lp);
    std::string label = "seed " + std::to_string(seed);
    ASSERT_EQ(colpass(f), 0) << label;
    reductions += f.p()->stk_num;
    solved += expect_outcome(f, lp, label);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(solved, 50);
  EXPECT_GT(reductions, 50);
}

// Sparse problems with a planted feasible point in which about half the
// columns have exactly two entries, so that doubleton variables link rows
// into chains of equality and inequality links; coefficients are small
// integers and halves.
Lp sparse_chain_lp(uint32_t seed, int32_t m, int32_t n)
{
  uint32_t s = seed * 2654435761u + 777u;
  auto next = [&](int32_t k) {
    s = s * 1103515245u + 12345u;
    return static_cast<int32_t>((s >> 16) % static_cast<uint32_t>(k));
  };
  Lp lp;
  std::vector<double> x(n);
  lp.cols.resize(n);
  const int32_t colkeys[] = {BK_LO, BK_UP, BK_RA, BK_FR, BK_FR, BK_LO};
  const double vals[] = {-2.0, -1.0, 1.0, 2.0, 3.0, 0.5};
  for (int32_t j = 0; j < n; ++j) {
    x[j] = next(5) - 2.0;
    int32_t bk = colkeys[next(6)];
    double l = x[j] - next(3), u = x[j] + next(3);
    lp.bkx.push_back(bk);
    lp.blx.push_back(prslv_haslower(bk) ? l : -kInf);
    lp.bux.push_back(prslv_hasupper(bk) ? u : kInf);
    lp.cx.push_back(next(7) - 3.0);
    int32_t count = next(2) ? 2 : 1 + next(3);
    for (int32_t t = 0; t < count; ++t) {
      int32_t i = next(m);
      double v = vals[next(6)];
      bool taken = false;
      for (const auto &e : lp.cols[j]) taken = taken || e.first == i;
      if (!taken) lp.cols[j].emplace_back(i, v);
    }
    std::sort(lp.cols[j].begin(), lp.cols[j].end());
  }
  std::vector<double> act(m, 0.0);
  for (int32_t j = 0; j < n; ++j)
    for (const auto &e : lp.cols[j]) act[e.first] += e.second * x[j];
  const int32_t rowkeys[] = {BK_LO, BK_UP, BK_FX, BK_RA, BK_FX};
  for (int32_t i = 0; i < m; ++i) {
    int32_t bk = rowkeys[next(5)];
    double l = act[i] - next(3), u = act[i] + next(3);
    lp.bkc.push_back(bk);
    lp.blc.push_back(bk == BK_FX ? act[i] : prslv_haslower(bk) ? l : -kInf);
    lp.buc.push_back(bk == BK_FX ? act[i] : prslv_hasupper(bk) ? u : kInf);
    lp.cc.push_back(next(6) == 0 ? next(3) - 1.0 : 0.0);
  }
  return lp;
}

// Links and inequality links of the chain records on the stack.
void count_links(prslv *p, int32_t *links, int32_t *inequalities)
{
  prslvstk_pop_begin(p);
  int32_t type = 0;
  const int32_t *ints = nullptr;
  const double *dbls = nullptr;
  while (prslvstk_pop(p, &type, &ints, &dbls)) {
    if (type != DOUBLETONCHAIN) continue;
    int32_t n = ints[0];
    *links += n;
    for (int32_t t = 0; t < n; ++t) *inequalities += ints[2 + 5 * n + t] == 0;
  }
}

// Every chain keeps the optimum: the reduced problem has the optimum of
// the problem handed in, and its optimal solution maps back to an optimal
// one, after the pass alone and after the whole presolve.
TEST(PrslvColumnPass, SparseChainProblemsKeepTheirOptimum)
{
  int32_t links = 0, inequalities = 0, checked = 0;
  for (uint32_t seed = 0; seed < 800; ++seed) {
    Lp lp = sparse_chain_lp(seed, 5, 7);
    std::string label = "seed " + std::to_string(seed);
    {
      PresolveFixture f(lp);
      ASSERT_EQ(colpass(f), 0) << label;
      count_links(f.p(), &links, &inequalities);
      checked += expect_outcome(f, lp, label);
    }
    {
      PresolveFixture f(lp);
      int32_t code = prslv_reduce(&f.settings(), f.p(), &f.sol(), &f.stats(), nullptr, nullptr, 0,
                                  nullptr, 0, nullptr);
      ASSERT_TRUE(code == 0 || code == PRSLV_DUALIZE || code == PRSLV_FOLD ||
                  code == PRSLV_DUALIZE_FOLD)
          << label << " code " << code;
      std::optional<Solution> opt = tinylp::solve(lp);
      if (f.stats().status == 0 && opt) {
        std::optional<Solution> red = tinylp::solve(f.current());
        ASSERT_TRUE(red.has_value()) << label;
        EXPECT_NEAR(tinylp::objective(f.current(), red->xx), tinylp::objective(lp, opt->xx), 1e-8)
            << label;
        Solution s = tinylp::interior(*red);
        ASSERT_EQ(run_postsolve(f, s, false, ZLM_SOL_STA_OPTIMAL), 0) << label;
        EXPECT_LE(kkt_violation(lp, s), 1e-8) << label;
      }
    }
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(checked, 200);
  EXPECT_GT(links, 1000);
  EXPECT_GT(inequalities, 500);
}

}  // namespace
