// The column pass: doubleton variable chains found, committed and written
// back into both copies of the matrix, the tests that refuse a
// substitution, and random problems whose outcome must recover.
#include <gtest/gtest.h>

#include "cpub/spmat.h"
#include "prslv/prslv_colpass.h"
#include "prslv/prslvstk.h"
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

}  // namespace
